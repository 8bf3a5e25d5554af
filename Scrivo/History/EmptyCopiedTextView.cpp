#include "EmptyCopiedTextView.h"

#include "ui_EmptyCopiedTextView.h"

#include <QVBoxLayout>

// Resources built into a static library are registered by hand.
static void registerNoticeImages()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(NoticeImages);
        return true;
    }();
    Q_UNUSED(registered);
}

EmptyCopiedTextView::EmptyCopiedTextView(QWidget *parent)
    : QWidget(parent)
{
    loadContent();
}

EmptyCopiedTextView::EmptyCopiedTextView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    loadContent();
}

EmptyCopiedTextView::~EmptyCopiedTextView() = default;

void EmptyCopiedTextView::loadContent()
{
    registerNoticeImages();
    m_ui = std::make_unique<Ui::EmptyCopiedTextView>();
    m_contentView = new QWidget(this);
    m_ui->setupUi(m_contentView);
    // The content takes the whole view, now and after every resize.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentView);
    m_contentView->setGeometry(rect());
}
