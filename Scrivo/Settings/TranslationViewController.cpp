/*
 * Builds the translation window's content once, in the constructor: setupUi has to run first,
 * because embedTranslationView puts its view into the hostingView that it creates.
 */
#include "TranslationViewController.h"

#include "ui_TranslationViewController.h"

#include "MenuBar/ViewStyling.h"
#include "Settings/MySwiftUIView.h"

#include <QVBoxLayout>

TranslationViewController::TranslationViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TranslationViewController>())
{
    m_ui->setupUi(this);
    m_hostingView = m_ui->hostingView;
    viewDidLoad();
}

TranslationViewController::~TranslationViewController() = default;

void TranslationViewController::viewDidLoad()
{
    embedTranslationView();
    ViewStyling::setBackgroundColor(this, Qt::transparent);
}

void TranslationViewController::embedTranslationView()
{
    Q_ASSERT(m_hostingView);
    auto *view = new MySwiftUIView(std::nullopt, true);
    auto *edges = qobject_cast<QVBoxLayout *>(m_hostingView->layout());
    // A widget holds one layout, so one of another kind is deleted before the QVBoxLayout is made;
    // otherwise the new layout would not be installed.
    if (!edges) {
        delete m_hostingView->layout();
        edges = new QVBoxLayout(m_hostingView);
    }
    edges->setContentsMargins(0, 0, 0, 0);
    edges->setSpacing(0);
    edges->addWidget(view);
    m_translationView = view;
}
