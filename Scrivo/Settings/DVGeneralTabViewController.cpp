#include "DVGeneralTabViewController.h"

#include "ui_DVGeneralTabViewController.h"

#include "GeneralSettingsSwiftUIView.h"

DVGeneralTabViewController::DVGeneralTabViewController(const Capabilities &capabilities, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::DVGeneralTabViewController>())
{
    m_ui->setupUi(this);
    embedSettingsView(capabilities);
}

DVGeneralTabViewController::~DVGeneralTabViewController() = default;

void DVGeneralTabViewController::embedSettingsView(const Capabilities &capabilities)
{
    // Edge to edge, above anything else in the view.
    m_settingsView = new GeneralSettingsSwiftUIView(capabilities, this);
    m_ui->contentLayout->addWidget(m_settingsView);
    m_settingsView->raise();
}
