/*
 * Hosts the settings form and keeps the actions of the older controls behind it. Those actions
 * write to UserDefaults, except launch at login, which goes through its service and reads the
 * status back. All but the count field's action find their control through sender() and do nothing
 * without one of the expected kind. The count field and its stepper share one setting, and each
 * updates the other when it stores a value.
 */
#include "DVGeneralTabViewController.h"

#include "ui_DVGeneralTabViewController.h"

#include "Capture/AppSettings.h"
#include "GeneralSettingsSwiftUIView.h"
#include "MenuBar/LaunchAtLoginService.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>

DVGeneralTabViewController::DVGeneralTabViewController(const Capabilities &capabilities, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::DVGeneralTabViewController>())
{
    m_ui->setupUi(this);
    // Covered by the form: hidden too, so that the keyboard never lands on
    // a control nobody can see.
    m_ui->olderControls->hide();
    embedSettingsView(capabilities);
}

// The Ui class is complete here, as the unique_ptr needs in order to delete it.
DVGeneralTabViewController::~DVGeneralTabViewController() = default;

QAbstractButton *DVGeneralTabViewController::playSoundOnCopyButton() const { return m_ui->playSoundOnCopyButton; }
QLineEdit *DVGeneralTabViewController::copyHistoryTextField() const { return m_ui->copyHistoryTextField; }
QAbstractButton *DVGeneralTabViewController::launchAtLoginCheckbox() const { return m_ui->launchAtLoginCheckbox; }
QAbstractButton *DVGeneralTabViewController::turnOffCaptureSoundCheckbox() const
{
    return m_ui->turnOffCaptureSoundCheckbox;
}
QAbstractButton *DVGeneralTabViewController::turnOffCaptureSuccessNotificationCheckbox() const
{
    return m_ui->turnOffCaptureSuccessNotificationCheckbox;
}
QAbstractButton *DVGeneralTabViewController::clearHistoryOnQuitCheckbox() const
{
    return m_ui->clearHistoryOnQuitCheckbox;
}
QSpinBox *DVGeneralTabViewController::copyHistoryStepper() const { return m_ui->copyHistoryStepper; }
QWidget *DVGeneralTabViewController::qrDetectionCheckbox() const { return m_ui->qrDetectionCheckbox; }
QAbstractButton *DVGeneralTabViewController::qrDetectCheckbox() const { return m_ui->qrDetectCheckbox; }

// The form becomes a child of this view, which deletes it; m_settingsView merely points at it.
void DVGeneralTabViewController::embedSettingsView(const Capabilities &capabilities)
{
    // Edge to edge, above anything else in the view.
    m_settingsView = new GeneralSettingsSwiftUIView(capabilities, this);
    m_ui->contentLayout->addWidget(m_settingsView);
    m_settingsView->raise();
}

// Prepares the single alert this view has up at a time, closing an earlier one first. The caller
// adds the texts and buttons and then calls open(), which returns without waiting for an answer.
QMessageBox *DVGeneralTabViewController::makeAlert(const QString &name)
{
    if (m_alert)
        m_alert->close();
    auto *box = new QMessageBox(window());
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // A QPointer, so it reads as null once the closed box has deleted itself.
    m_alert = box;
    return box;
}

// Asks the service for the state the box shows, then sets the box from the status read back. If
// enabling fails and the status is neither enabled nor awaiting approval, the tick goes away
// again. An error takes precedence over the approval notice, so one call shows at most one alert.
void DVGeneralTabViewController::launchAtLoginTapped()
{
    auto *sender = qobject_cast<QAbstractButton *>(this->sender());
    if (!sender)
        return;
    LaunchAtLoginService &service = LaunchAtLoginService::shared();
    const std::optional<ScrivoError> error = service.setEnabled(sender->isChecked());
    const AutostartEntry::Status status = service.status();
    // The box always shows what the system reports.
    sender->setChecked(status == AutostartEntry::Status::enabled
                       || status == AutostartEntry::Status::requiresApproval);
    if (error) {
        QMessageBox *box = makeAlert(QStringLiteral("launchAtLoginError"));
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(tr("Launch at Login"));
        box->setText(error->localizedDescription);
        box->setStandardButtons(QMessageBox::Ok);
        box->open();
        return;
    }
    if (status == AutostartEntry::Status::requiresApproval) {
        // There is no settings pane to open here, so only "Not Now" is offered.
        QMessageBox *box = makeAlert(QStringLiteral("launchAtLoginApproval"));
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Allow Scrivo to Open at Login"));
        box->setInformativeText(QStringLiteral("Enable Scrivo in Startup Applications."));
        box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        box->open();
    }
}

// Stores the sending box's state under the key. sender() still names that box here because the
// slots call this directly, while the signal is being handled.
void DVGeneralTabViewController::writeSwitch(const QString &key)
{
    if (auto *sender = qobject_cast<QAbstractButton *>(this->sender()))
        UserDefaults::standard().setBool(key, sender->isChecked());
}

// True stores true for every box, the capture sound's too: true means the sound plays.
void DVGeneralTabViewController::turnOffCaptureSoundTapped() { writeSwitch(AppSettings::Keys::captureSound); }
void DVGeneralTabViewController::playSoundOnCopyTapped() { writeSwitch(AppSettings::Keys::playSoundOnCopy); }
void DVGeneralTabViewController::turnOffCaptureSuccessNotificationTapped()
{
    writeSwitch(AppSettings::Keys::captureSuccessNotification);
}
void DVGeneralTabViewController::qrDetectionEnabled() { writeSwitch(AppSettings::Keys::isQRDetectionEnabled); }
void DVGeneralTabViewController::clearHistoryOnQuitTapped() { writeSwitch(AppSettings::Keys::clearHistoryOnQuit); }

// Copies a step to the field and the setting. A value of 11 is shown and stored; 10 returns before
// either, so the earlier text and count stay.
void DVGeneralTabViewController::stepperTapped()
{
    auto *stepper = qobject_cast<QSpinBox *>(sender());
    if (!stepper)
        return;
    const int value = stepper->value();
    // The stepper's two ends change nothing.
    if (value < 11 || value > 99)
        return;
    m_ui->copyHistoryTextField->setText(QString::number(value));
    UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, value);
}

// Stores an edited count and brings the stepper into line. "250" is stored as 200 and "5" as 10,
// while the field keeps what was typed; "abc" or an empty field is replaced by the stored count.
void DVGeneralTabViewController::controlTextDidChange()
{
    QLineEdit *field = m_ui->copyHistoryTextField;
    // Tested before converting because toLongLong() alone would also take surrounding spaces. The
    // conversion still has a say: a number too large for 64 bits leaves isInteger false and counts
    // as no number.
    static const QRegularExpression decimalInteger(QStringLiteral("^[+-]?[0-9]+$"));
    bool isInteger = false;
    qint64 count = 0;
    if (decimalInteger.match(field->text()).hasMatch())
        count = field->text().toLongLong(&isInteger);
    if (isInteger) {
        // Only sizes the form offers are stored: a count below 1 would empty the history.
        count = std::clamp(count, copyHistoryCountMinimum, copyHistoryCountMaximum);
    } else {
        // Not a count: the stored one is put back, and written back unchanged.
        count = AppSettings::copyHistoryCount();
        field->setText(QString::number(count));
    }
    UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, count);
    // Set, not stepped: the stepper's own action is not sent.
    const QSignalBlocker quiet(m_ui->copyHistoryStepper);
    // setValue() holds the number to the spin box's own range, so the stepper can differ from the
    // stored count.
    m_ui->copyHistoryStepper->setValue(int(count));
}
