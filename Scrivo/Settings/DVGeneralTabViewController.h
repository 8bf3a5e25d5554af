#pragma once

#include "Platform/Capabilities/Capabilities.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class GeneralSettingsSwiftUIView;
class QAbstractButton;
class QLineEdit;
class QMessageBox;
class QSpinBox;
namespace Ui {
class DVGeneralTabViewController;
}

// The General tab: its view is covered by the settings form. Its interface
// file also holds an older set of controls, under the form, whose actions
// write the same settings.
class DVGeneralTabViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DVGeneralTabViewController(const Capabilities &capabilities = Capabilities::current(),
                                        QWidget *parent = nullptr);
    ~DVGeneralTabViewController() override;

    GeneralSettingsSwiftUIView *settingsView() const { return m_settingsView; }

    // The older controls of the interface file.
    QAbstractButton *playSoundOnCopyButton() const;
    QLineEdit *copyHistoryTextField() const;
    QAbstractButton *launchAtLoginCheckbox() const;
    QAbstractButton *turnOffCaptureSoundCheckbox() const;
    QAbstractButton *turnOffCaptureSuccessNotificationCheckbox() const;
    QAbstractButton *clearHistoryOnQuitCheckbox() const;
    QSpinBox *copyHistoryStepper() const;
    QWidget *qrDetectionCheckbox() const;
    QAbstractButton *qrDetectCheckbox() const;

    // The history sizes the older count field stores: those the form offers.
    static constexpr qint64 copyHistoryCountMinimum = 10;
    static constexpr qint64 copyHistoryCountMaximum = 200;

public slots:
    // The older controls' actions; each acts on the control that sent it.
    void launchAtLoginTapped();
    void turnOffCaptureSoundTapped();
    void playSoundOnCopyTapped();
    void turnOffCaptureSuccessNotificationTapped();
    void qrDetectionEnabled();
    void stepperTapped();
    void clearHistoryOnQuitTapped();
    // An edit of the older count field.
    void controlTextDidChange();

private:
    void embedSettingsView(const Capabilities &capabilities);
    void writeSwitch(const QString &key);
    QMessageBox *makeAlert(const QString &name);

    std::unique_ptr<Ui::DVGeneralTabViewController> m_ui;
    GeneralSettingsSwiftUIView *m_settingsView = nullptr;
    QPointer<QMessageBox> m_alert;
};
