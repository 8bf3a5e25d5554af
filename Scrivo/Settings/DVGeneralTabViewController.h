#pragma once

#include "Platform/Capabilities/Capabilities.h"

#include <QWidget>

#include <memory>

class GeneralSettingsSwiftUIView;
namespace Ui {
class DVGeneralTabViewController;
}

// The General tab: its view is covered by the settings form.
class DVGeneralTabViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DVGeneralTabViewController(const Capabilities &capabilities = Capabilities::current(),
                                        QWidget *parent = nullptr);
    ~DVGeneralTabViewController() override;

    GeneralSettingsSwiftUIView *settingsView() const { return m_settingsView; }

private:
    void embedSettingsView(const Capabilities &capabilities);

    std::unique_ptr<Ui::DVGeneralTabViewController> m_ui;
    GeneralSettingsSwiftUIView *m_settingsView = nullptr;
};
