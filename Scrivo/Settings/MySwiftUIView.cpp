/*
 * Lays out a fixed-width column of scrollable text, a divider and a button, and keeps a popover's
 * open state in step with one flag. The button and the popover both change that flag through
 * setTranslationVisible(), which rebuilds the content and then signals. buildContent() pulls the
 * text from the shared service, so the text has to be in place there before the view is made.
 */
#include "MySwiftUIView.h"

#include "Platform/Translation/TranslationPopover.h"
#include "Settings/TranslationService.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

static void registerTranslationImages()
{
    // The static makes the registration run once, however many views are made. Q_INIT_RESOURCE
    // cannot be used inside a namespace, hence a static function at file scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(TranslationImages);
        return true;
    }();
    Q_UNUSED(registered);
}

MySwiftUIView::MySwiftUIView(std::optional<QString> originalText, bool translationVisible, QWidget *parent)
    : QWidget(parent)
    , m_originalText(std::move(originalText))
    , m_translationVisible(translationVisible)
{
    registerTranslationImages();
    setFixedWidth(contentWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The text sits at the top at its own height, so the panel attaches right under it.
    auto *document = new QWidget;
    auto *documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->addWidget(m_text);
    documentLayout->addStretch(1);

    m_scrollView = new QScrollArea;
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setWidget(document);
    m_scrollView->viewport()->setAutoFillBackground(false);
    // setWidget() turns the widget's background fill on, so this has to come after it.
    document->setAutoFillBackground(false);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_translateButton = new QPushButton;
    m_translateButton->setObjectName(QStringLiteral("translateButton"));
    m_translateButton->setIcon(QIcon(QStringLiteral(":/symbols/translate.png")));
    m_translateButton->setIconSize(QSize(20, 20));
    m_translateButton->setFixedSize(50, 24);
    m_translateButton->setToolTip(tr("Translate"));
    m_translateButton->setAccessibleName(tr("Translate"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);
    stack->addWidget(m_scrollView, 1);
    stack->addWidget(divider);
    stack->addWidget(m_translateButton, 0, Qt::AlignLeft);

    m_popover = new TranslationPopover(m_text);
    m_popover->setToggleControl(m_translateButton);
    // However long the text, the panel leaves the window's controls free.
    m_popover->keepClearOf(m_translateButton);
    m_popover->keepClearOf(m_scrollView->verticalScrollBar());
    connect(m_translateButton, &QPushButton::clicked, this, [this] { setTranslationVisible(!m_translationVisible); });
    // Bound both ways: the panel closing by itself turns the state off.
    connect(m_popover, &TranslationPopover::presentedChanged, this, &MySwiftUIView::setTranslationVisible);

    // Last, since it needs both the label and the popover.
    buildContent();
}

void MySwiftUIView::setTranslationVisible(bool visible)
{
    if (visible == m_translationVisible)
        return;
    // Stored before buildContent(), because setPresented() can come back here through
    // presentedChanged. With the flag already equal, the check above ends that second call, so the
    // change is signalled once.
    m_translationVisible = visible;
    buildContent();
    emit translationVisibleChanged(visible);
}

void MySwiftUIView::buildContent()
{
    const QString &text = TranslationService::shared().translationText;
    // Both get the text before the popover is presented, so it does not open with the previous
    // one.
    m_text->setText(text);
    m_popover->setText(text);
    m_popover->setPresented(m_translationVisible);
}
