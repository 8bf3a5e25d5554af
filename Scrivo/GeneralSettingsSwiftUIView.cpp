/*
 * Builds a scrolling settings form and carries changes from its controls back to the stored
 * settings. The constructor first copies the settings into members, because the section builders
 * set up their controls from those copies. From then on a control's handler updates its member,
 * writes the setting and passes the result to noteWrite, which drives one shared warning at the
 * foot of the form. Launch at login takes another path: the request goes to LaunchAtLoginService,
 * and the status read back from it decides what is shown. Showing the form or returning to the
 * application repeats that reading.
 */
#include "GeneralSettingsSwiftUIView.h"

#include "Capture/AppSettings.h"
#include "MenuBar/LaunchAtLoginService.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The usual limits of the history stepper; copyHistorySection widens them when the stored count
// lies outside.
constexpr int historyCountMinimum = 10;
constexpr int historyCountMaximum = 200;

// An entry that still awaits approval counts as on: the box stays ticked, and the separate
// approval row tells the user what is left to do.
bool isOn(AutostartEntry::Status status)
{
    return status == AutostartEntry::Status::enabled || status == AutostartEntry::Status::requiresApproval;
}

// Starts hidden and without a parent; the layout it is added to gives it one. Plain text keeps
// error messages and file paths from being read as markup.
QLabel *warningLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->hide();
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}

GeneralSettingsSwiftUIView::GeneralSettingsSwiftUIView(const Capabilities &capabilities, QWidget *parent)
    : QScrollArea(parent)
    , m_capabilities(capabilities)
{
    setObjectName(QStringLiteral("GeneralSettingsSwiftUIView"));
    const AutostartEntry::Status status = LaunchAtLoginService::shared().status();
    m_launchAtLogin = isOn(status);
    m_launchAtLoginRequiresApproval = LaunchAtLoginService::shared().status() == AutostartEntry::Status::requiresApproval;
    m_automaticUpdateChecks = AppSettings::checkForAutomaticUpdates();
    m_detectQRCodes = AppSettings::isQRDetectionEnabled();
    m_captureSound = AppSettings::captureSound();
    m_copySound = AppSettings::playSoundOnCopy();
    m_captureNotification = AppSettings::captureSuccessNotification();
    m_historyCount = AppSettings::copyHistoryCount();
    m_clearHistoryOnQuit = AppSettings::clearHistoryOnQuit();
    m_tableCopyFormat = AppSettings::tableCopyFormat();

    setFrameShape(QFrame::NoFrame);
    // The keyboard goes to the controls, and the view scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("generalSettingsForm"));
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(8, 12, 8, 12);
    form->setSpacing(6);
    // The builders need the members filled above. They also set each control's first value before
    // connecting its signal, so opening the form writes no setting.
    systemSection(form);
    if (m_capabilities.tableCapture)
        tableCaptureSection(form);
    feedbackSection(form);
    copyHistorySection(form);
    // Made after the sections, which is early enough: noteWrite uses it only from control
    // handlers, and those run on later changes.
    m_saveError = warningLabel(QStringLiteral("settingsSaveError"));
    form->addWidget(m_saveError);
    // Takes up spare height, so the sections stay together at the top of a tall window.
    form->addStretch(1);
    setWidget(content);
    // Has to follow systemSection, which creates the toggle, the approval row and the error label
    // that this call fills in.
    showLaunchAtLoginState();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &GeneralSettingsSwiftUIView::observeAppActivation);
}

// Replaces QScrollArea's own hint, which is capped and would make a long form scroll even where
// there is room. For example, a 400 x 500 form with a 14 px scroll bar and no frame asks for 414 x
// 500.
QSize GeneralSettingsSwiftUIView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    QSize content = widget() ? widget()->sizeHint() : QSize();
    // Room for the scroll bar, should the screen be too short for the form.
    content.rwidth() += verticalScrollBar()->sizeHint().width();
    return content + QSize(frame, frame);
}

// Adds a bold heading and a framed box to the form and returns the box. Its layout must stay a
// QVBoxLayout, since addRow and systemSection cast it back without a check.
QFrame *GeneralSettingsSwiftUIView::addSection(QVBoxLayout *form, const QString &objectName, const QString &title)
{
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // Sets a section apart from the one before it; the first has nothing above it and gets no gap.
    if (form->count() > 0)
        form->addSpacing(8);
    form->addWidget(heading);

    auto *section = new QFrame;
    section->setObjectName(objectName);
    section->setFrameShape(QFrame::StyledPanel);
    section->setAccessibleName(title);
    auto *rows = new QVBoxLayout(section);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    form->addWidget(section);
    return section;
}

// Puts a label and its control on one line of the section. The row is returned so that a caller
// can reach the label later, as copyHistorySection does.
QWidget *GeneralSettingsSwiftUIView::addRow(QFrame *section, const QString &label, QWidget *control)
{
    auto *rows = static_cast<QVBoxLayout *>(section->layout());
    // A line goes above each row except the first, so none is left hanging at the top or bottom of
    // the box.
    if (rows->count() > 0)
        rows->addWidget(divider());
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    // A label with a buddy reads "&" as the mark of its access key.
    auto *text = new QLabel(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")));
    text->setTextFormat(Qt::PlainText);
    text->setBuddy(control);
    layout->addWidget(text, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Uses the label as passed in, without the doubled "&" that the visible text needs.
    control->setAccessibleName(label);
    rows->addWidget(row);
    return row;
}

// Builds a check box tied to one of the form's members. The handler keeps a reference to state, so
// state must live as long as the form. The writer returns whether the setting was saved, and that
// answer goes to noteWrite.
QCheckBox *GeneralSettingsSwiftUIView::addToggle(QFrame *section, const QString &objectName, const QString &label,
                                                 bool &state, std::function<bool(bool)> writer)
{
    auto *toggle = new QCheckBox;
    toggle->setObjectName(objectName);
    // Set before the signal is connected, so the starting value is not written back.
    toggle->setChecked(state);
    addRow(section, label, toggle);
    // The form's state first, then the setting.
    connect(toggle, &QCheckBox::toggled, this, [this, &state, writer = std::move(writer)](bool on) {
        state = on;
        noteWrite(writer(on));
    });
    return toggle;
}

void GeneralSettingsSwiftUIView::systemSection(QVBoxLayout *form)
{
    QFrame *section = addSection(form, QStringLiteral("systemSection"), tr("System"));

    // Not made with addToggle: the system may refuse the request or hold it for approval, so the
    // click alone must not settle the state.
    m_launchAtLoginToggle = new QCheckBox;
    m_launchAtLoginToggle->setObjectName(QStringLiteral("launchAtLoginToggle"));
    addRow(section, tr("Launch at Login"), m_launchAtLoginToggle);
    // Shows what the system answers, never just the click.
    connect(m_launchAtLoginToggle, &QCheckBox::clicked, this, &GeneralSettingsSwiftUIView::setLaunchAtLogin);

    // The approval row and the error label go straight into the layout, without addRow, so no
    // divider separates them from the toggle they explain.
    auto *rows = static_cast<QVBoxLayout *>(section->layout());
    m_approvalRow = new QWidget;
    m_approvalRow->setObjectName(QStringLiteral("launchAtLoginApprovalRow"));
    auto *approval = new QHBoxLayout(m_approvalRow);
    approval->setContentsMargins(10, 0, 10, 6);
    auto *approvalText = new QLabel(tr("Approval is required in Startup Applications."));
    approvalText->setTextFormat(Qt::PlainText);
    approvalText->setForegroundRole(QPalette::PlaceholderText);
    approval->addWidget(approvalText);
    approval->addStretch(1);
    rows->addWidget(m_approvalRow);

    m_launchAtLoginError = warningLabel(QStringLiteral("launchAtLoginError"));
    m_launchAtLoginError->setContentsMargins(10, 0, 10, 6);
    rows->addWidget(m_launchAtLoginError);

    // This write goes through the update service rather than straight to the defaults; its answer
    // is treated as the save result like the others.
    addToggle(section, QStringLiteral("automaticUpdateChecksToggle"), tr("Automatically check for updates"),
              m_automaticUpdateChecks, [](bool on) { return SoftwareUpdateService::shared().setAutomaticUpdateChecks(on); });
    addToggle(section, QStringLiteral("detectQRCodesToggle"), tr("Detect QR Code"), m_detectQRCodes, [](bool on) {
        return UserDefaults::standard().setBool(AppSettings::Keys::isQRDetectionEnabled, on);
    });
}

void GeneralSettingsSwiftUIView::tableCaptureSection(QVBoxLayout *form)
{
    QFrame *section = addSection(form, QStringLiteral("tableCaptureSection"), tr("Table Capture"));
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("tableCopyFormatPicker"));
    const QList<TableCopyFormat> formats = TableCopyFormat::allCases();
    for (const TableCopyFormat &format : formats)
        picker->addItem(format.title(), format.rawValue());
    // Chosen before the signal is connected, so it causes no write. A format missing from the list
    // gives -1, which leaves the picker with no selection.
    picker->setCurrentIndex(int(formats.indexOf(m_tableCopyFormat)));
    addRow(section, tr("Default copy format"), picker);
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker](int index) {
        const auto format = TableCopyFormat::fromRawValue(picker->itemData(index).toString());
        // Item data that names no known format leaves both the member and the setting as they
        // were.
        if (!format)
            return;
        m_tableCopyFormat = *format;
        noteWrite(AppSettings::setTableCopyFormat(*format));
    });
}

void GeneralSettingsSwiftUIView::feedbackSection(QVBoxLayout *form)
{
    QFrame *section = addSection(form, QStringLiteral("feedbackSection"), tr("Feedback"));
    addToggle(section, QStringLiteral("captureSoundToggle"), tr("Capture sound effects"), m_captureSound,
              [](bool on) { return UserDefaults::standard().setBool(AppSettings::Keys::captureSound, on); });
    addToggle(section, QStringLiteral("copySoundToggle"), tr("Copy sound effect"), m_copySound,
              [](bool on) { return UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, on); });
    addToggle(section, QStringLiteral("captureNotificationToggle"), tr("Capture success notification"),
              m_captureNotification,
              [](bool on) { return UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, on); });
}

// The plural form %n takes an int while the count is 64 bits wide, so it is clamped instead of cut
// off: 5000000000 is shown as 2147483647.
QString GeneralSettingsSwiftUIView::historyCountLabel() const
{
    return tr("Keep %n items", nullptr, int(std::clamp<qint64>(m_historyCount, std::numeric_limits<int>::min(),
                                                                  std::numeric_limits<int>::max())));
}

void GeneralSettingsSwiftUIView::copyHistorySection(QVBoxLayout *form)
{
    QFrame *section = addSection(form, QStringLiteral("copyHistorySection"), tr("Copy History"));
    m_historyCountStepper = new QSpinBox;
    m_historyCountStepper->setObjectName(QStringLiteral("historyCountStepper"));
    // A count stored outside the form's range (by an older version, or by
    // hand) is shown as it is rather than as a bound that is not in effect.
    const int stored = int(std::clamp<qint64>(m_historyCount, 0, std::numeric_limits<int>::max()));
    // A stored 500 gives the range 10 to 500, a stored 5 gives 5 to 200, and a negative count is
    // treated as 0. The range must come before the value, because a spin box forces a value into
    // its current range: with the default upper limit of 99, 150 would become 99.
    m_historyCountStepper->setRange(std::min(historyCountMinimum, stored), std::max(historyCountMaximum, stored));
    m_historyCountStepper->setValue(stored);
    m_historyCountStepper->setSingleStep(1);
    // Typed digits count only once complete: "150" must not pass through 15,
    // which a history save in between would trim the history to.
    m_historyCountStepper->setKeyboardTracking(false);
    QWidget *row = addRow(section, historyCountLabel(), m_historyCountStepper);
    // The text label is the one QLabel in the row, so a search by type finds it. It is kept
    // because its wording contains the count and changes with it.
    m_historyCountLabel = row->findChild<QLabel *>();
    m_historyCountLabel->setObjectName(QStringLiteral("historyCountLabel"));
    // Connected after setValue, so showing a stored count does not save it again. The accessible
    // name is renewed with the label, as addRow set it just once.
    connect(m_historyCountStepper, &QSpinBox::valueChanged, this, [this](int value) {
        m_historyCount = value;
        m_historyCountLabel->setText(historyCountLabel());
        m_historyCountStepper->setAccessibleName(historyCountLabel());
        noteWrite(UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, value));
    });

    addToggle(section, QStringLiteral("clearHistoryOnQuitToggle"), tr("Clear History on Quit"), m_clearHistoryOnQuit,
              [](bool on) { return UserDefaults::standard().setBool(AppSettings::Keys::clearHistoryOnQuit, on); });
}

// Drops the previous error first, so a message belongs to the latest request. The refresh runs
// after a failure too, which puts the box back to the reported state if the request did not take
// effect.
void GeneralSettingsSwiftUIView::setLaunchAtLogin(bool enabled)
{
    m_launchAtLoginErrorMessage.reset();
    if (const std::optional<ScrivoError> error = LaunchAtLoginService::shared().setEnabled(enabled))
        m_launchAtLoginErrorMessage = error->localizedDescription;
    refreshLaunchAtLoginStatus();
}

// Leaves the error message alone, so a failed request stays explained when the window is shown or
// activated again, until the next click.
void GeneralSettingsSwiftUIView::refreshLaunchAtLoginStatus()
{
    m_launchAtLogin = isOn(LaunchAtLoginService::shared().status());
    m_launchAtLoginRequiresApproval = LaunchAtLoginService::shared().status() == AutostartEntry::Status::requiresApproval;
    showLaunchAtLoginState();
}

void GeneralSettingsSwiftUIView::showLaunchAtLoginState()
{
    {
        // Ticking the box here reports a state and is not a request, so its signals stay quiet
        // until this block ends.
        const QSignalBlocker quiet(m_launchAtLoginToggle);
        m_launchAtLoginToggle->setChecked(m_launchAtLogin);
    }
    m_approvalRow->setVisible(m_launchAtLoginRequiresApproval);
    m_launchAtLoginError->setText(m_launchAtLoginErrorMessage.value_or(QString()));
    m_launchAtLoginError->setVisible(m_launchAtLoginErrorMessage.has_value());
}

// Receives the save result from the toggles, the format picker and the history stepper. After a
// failure the control and its member keep the new value; nothing is rolled back.
void GeneralSettingsSwiftUIView::noteWrite(bool saved)
{
    // Every save writes the whole file, so one that works saves the earlier changes too.
    if (saved) {
        m_saveError->hide();
        return;
    }
    m_saveError->setText(tr("This change holds only until Scrivo quits: the settings file %1 could not be "
                            "written. Check that its folder exists and can be written, then change the setting again.")
                             .arg(UserDefaults::standard().filePath()));
    m_saveError->show();
}

// The autostart entry may have changed while the form was hidden, so each showing reads it again.
void GeneralSettingsSwiftUIView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_onScreen = true;
    refreshLaunchAtLoginStatus();
}

void GeneralSettingsSwiftUIView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    m_onScreen = false;
}

// Does nothing while the form is hidden, as showEvent will read the status anyway before the user
// needs it.
void GeneralSettingsSwiftUIView::observeAppActivation(Qt::ApplicationState state)
{
    // A change made in Startup Applications shows when the user comes back.
    if (m_onScreen && state == Qt::ApplicationActive)
        refreshLaunchAtLoginStatus();
}
