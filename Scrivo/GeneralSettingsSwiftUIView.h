#pragma once

#include "Capture/TableCopyFormat.h"
#include "Platform/Capabilities/Capabilities.h"

#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSpinBox;
class QVBoxLayout;

// The General tab's form: launch at login, updates, QR detection, the table
// copy format, sounds and notices, and the history size. Each control writes
// its setting the moment it changes; the form reads the settings once, when
// it is made, and then shows its own state. Launch at login is the one value
// read again: the autostart entry can change in Startup Applications.
class GeneralSettingsSwiftUIView : public QScrollArea
{
    Q_OBJECT

public:
    explicit GeneralSettingsSwiftUIView(const Capabilities &capabilities = Capabilities::current(),
                                        QWidget *parent = nullptr);

    // The whole form, unscrolled.
    QSize sizeHint() const override;

    // Asks for the wanted state and then shows the state the system reports.
    void setLaunchAtLogin(bool enabled);
    void refreshLaunchAtLoginStatus();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *addSection(QVBoxLayout *form, const QString &objectName, const QString &title);
    QWidget *addRow(QFrame *section, const QString &label, QWidget *control);
    QCheckBox *addToggle(QFrame *section, const QString &objectName, const QString &label, bool &state,
                         std::function<bool(bool)> writer);
    void systemSection(QVBoxLayout *form);
    void tableCaptureSection(QVBoxLayout *form);
    void feedbackSection(QVBoxLayout *form);
    void copyHistorySection(QVBoxLayout *form);
    void observeAppActivation(Qt::ApplicationState state);
    void showLaunchAtLoginState();
    void noteWrite(bool saved);
    QString historyCountLabel() const;

    // Read once, when the form is made.
    bool m_launchAtLogin = false;
    bool m_launchAtLoginRequiresApproval = false;
    std::optional<QString> m_launchAtLoginErrorMessage;
    bool m_automaticUpdateChecks = true;
    bool m_detectQRCodes = true;
    bool m_captureSound = true;
    bool m_copySound = true;
    bool m_captureNotification = true;
    qint64 m_historyCount = 15;
    bool m_clearHistoryOnQuit = false;
    TableCopyFormat m_tableCopyFormat = TableCopyFormat::richTable;

    Capabilities m_capabilities;
    bool m_onScreen = false;
    QCheckBox *m_launchAtLoginToggle = nullptr;
    QWidget *m_approvalRow = nullptr;
    QLabel *m_launchAtLoginError = nullptr;
    QLabel *m_historyCountLabel = nullptr;
    QSpinBox *m_historyCountStepper = nullptr;
    QLabel *m_saveError = nullptr;
};
