// SCRIVO_TEST_NEEDS_DISPLAY
// The General tab as a real window: its controls are clicked and typed into,
// and what they did is read back from the settings file and the autostart entry.
#include "Capture/AppSettings.h"
#include "GeneralSettingsSwiftUIView.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Platform/Autostart/AutostartEntry.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/DVGeneralTabViewController.h"

#include "DesktopTools.h"
#include "TestEnvironment.h"
#include "WindowManager.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

namespace {

constexpr int kTimeout = 20000;

// The entry as the settings file holds it, e.g. {"bool": false}; undefined when absent.
QJsonValue storedEntry(const QString &key)
{
    // Reads the file itself and not the UserDefaults object, which can hold a value in memory that
    // was never saved. A file that does not parse gives an empty object and so an undefined value
    // too.
    QFile file(UserDefaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(file.readAll()).object().value(key);
}

// These three build the expected entry with its type tag, so comparing with storedEntry fails on a
// wrong type as well as on a wrong value. integerEntry(15) is {"integer": 15}.
QJsonValue boolEntry(bool value) { return QJsonObject{{QStringLiteral("bool"), value}}; }
QJsonValue integerEntry(qint64 value) { return QJsonObject{{QStringLiteral("integer"), value}}; }
QJsonValue stringEntry(const QString &value) { return QJsonObject{{QStringLiteral("string"), value}}; }

// Sets this one flag and leaves the others at their defaults.
Capabilities withTableCapture(bool on)
{
    Capabilities capabilities;
    capabilities.tableCapture = on;
    return capabilities;
}

}

// The tests share the process-wide UserDefaults::standard(), and cleanup does not reset it. A test
// whose outcome depends on a setting therefore stores it before it builds its tab, or notes the
// state it finds.
class tst_GeneralSettings : public QObject
{
    Q_OBJECT

    WindowManager m_windowManager;
    std::unique_ptr<DVGeneralTabViewController> m_tab;

    // A fresh General tab on screen, reading the settings as they are now.
    void showTab(bool tableCapture = true)
    {
        // Building a new tab is what makes the controls take up the settings stored just before.
        m_tab = std::make_unique<DVGeneralTabViewController>(withTableCapture(tableCapture));
        m_tab->resize(m_tab->sizeHint());
        m_tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
    }

    // Searches the whole tab by object name and type. A missing control gives null and a warning
    // with its name, so callers check the pointer before they use it.
    template<typename T>
    T *control(const QString &name)
    {
        T *found = m_tab->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    // The folder that holds the autostart entry. Tests put a plain file in its place to make
    // writing the entry fail.
    static QString autostartFolder() { return QFileInfo(AutostartEntry::defaultFilePath()).absolutePath(); }

    // The older controls lie under the form, hidden; shown here on top, they are used as a user would.
    void showOlderControls()
    {
        showTab();
        auto *older = m_tab->findChild<QWidget *>(QStringLiteral("olderControls"));
        QVERIFY(older);
        // Also a check in itself: a newly built tab must not show the older controls.
        QVERIFY(older->isHidden());
        older->show();
        older->raise();
        QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first tab. Bringing windows to the front, as the startup
        // applications test does through xdotool, needs a running window manager.
        QVERIFY(m_windowManager.start());
        // The direct edition's updater, so the switch is seen to reach it.
        SoftwareUpdateService::shared().start();
    }

    void cleanup()
    {
        m_tab.reset();
        // Launch at login is kept as this file and not in the settings, so removing it makes the
        // next test start with the switch off. That there may be no file to remove does not
        // matter.
        QFile::remove(AutostartEntry::defaultFilePath());
    }

    void togglesShowAndWriteTheirSettings_data()
    {
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("stored");
        // The one row with an effect beyond the settings file: the running updater has to follow
        // the switch.
        QTest::newRow("updates") << "automaticUpdateChecksToggle" << AppSettings::Keys::checkForAutomaticUpdates << false;
        QTest::newRow("QR codes") << "detectQRCodesToggle" << AppSettings::Keys::isQRDetectionEnabled << false;
        QTest::newRow("capture sound") << "captureSoundToggle" << AppSettings::Keys::captureSound << false;
        QTest::newRow("copy sound") << "copySoundToggle" << AppSettings::Keys::playSoundOnCopy << false;
        QTest::newRow("notices") << "captureNotificationToggle" << AppSettings::Keys::captureSuccessNotification << false;
        QTest::newRow("clear on quit") << "clearHistoryOnQuitToggle" << AppSettings::Keys::clearHistoryOnQuit << true;
    }

    void togglesShowAndWriteTheirSettings()
    {
        QFETCH(QString, toggle);
        QFETCH(QString, key);
        QFETCH(bool, stored);
        // A stored value that is not the default shows as stored.
        UserDefaults::standard().setBool(key, stored);
        showTab();
        auto *box = control<QCheckBox>(toggle);
        QVERIFY(box);
        QCOMPARE(box->isChecked(), stored);

        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->isChecked(), !stored);
        // Read right after the click without waiting, so the toggle has to save before its handler
        // returns.
        QCOMPARE(storedEntry(key), boolEntry(!stored));
        // The updater exists here because initTestCase started the shared service.
        if (key == AppSettings::Keys::checkForAutomaticUpdates)
            QCOMPARE(SoftwareUpdateService::shared().updaterController()->automaticallyChecksForUpdates(), !stored);
        // The second click goes back to the first value, which shows that both directions are
        // written.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(storedEntry(key), boolEntry(stored));
    }

    void pickerStoresTheRawValue_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing stored") << QString() << "Rich Table";
        // The stored word for HTML is "htmlSource", as the end of the test shows, so "html" is
        // unknown and the picker falls back to Rich Table.
        QTest::newRow("not a format") << "html" << "Rich Table";
        QTest::newRow("CSV") << "csv" << "CSV";
    }

    void pickerStoresTheRawValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // An empty column means no entry at all. The key is removed because an earlier row may
        // have left a value behind.
        if (stored.isEmpty())
            UserDefaults::standard().remove(AppSettings::Keys::tableCopyFormat);
        else
            UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, stored);
        showTab();
        auto *picker = control<QComboBox>(QStringLiteral("tableCopyFormatPicker"));
        QVERIFY(picker);
        QStringList titles;
        for (int i = 0; i < picker->count(); ++i)
            titles << picker->itemText(i);
        // The order matters as well as the names, since the test picks HTML by its row further
        // down.
        QCOMPARE(titles, (QStringList{"Rich Table", "HTML", "TSV", "CSV", "Markdown", "JSON"}));
        QCOMPARE(picker->currentText(), shown);

        // Chosen from the open list, as a user does.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Space);
        // The list opens as a popup of its own, and its items can be clicked once it is visible.
        QTRY_VERIFY_WITH_TIMEOUT(picker->view()->isVisible(), kTimeout);
        const QModelIndex html = picker->model()->index(1, 0);
        // An item view takes mouse events on its viewport, and visualRect gives the item's place
        // in the viewport's coordinates.
        QTest::mouseClick(picker->view()->viewport(), Qt::LeftButton, {}, picker->view()->visualRect(html).center());
        QTRY_COMPARE_WITH_TIMEOUT(picker->currentText(), QStringLiteral("HTML"), kTimeout);
        QCOMPARE(storedEntry(AppSettings::Keys::tableCopyFormat), stringEntry(QStringLiteral("htmlSource")));
    }

    void withoutTableCaptureTheFormatIsLeftAlone()
    {
        UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, QStringLiteral("csv"));
        showTab(false);
        // The section must not exist at all; a hidden one would still be found here and fail the
        // check.
        QVERIFY(!m_tab->findChild<QWidget *>(QStringLiteral("tableCaptureSection")));
        QVERIFY(!m_tab->findChild<QComboBox *>());
        // Shows that the rest of the form was built, so the missing section is not just a sign of
        // an empty tab.
        QVERIFY(m_tab->findChild<QWidget *>(QStringLiteral("feedbackSection")));
        // Building the tab without the picker must not replace the stored format by a default.
        QCOMPARE(storedEntry(AppSettings::Keys::tableCopyFormat), stringEntry(QStringLiteral("csv")));
    }

    void stepperWritesEveryStepWithinItsRange_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<qint64>>("written"); // after each of two presses
        // From 199 the first press reaches 200, and the second finds the upper limit and changes
        // nothing.
        QTest::newRow("up to the top") << qint64(199) << int(Qt::Key_Up) << QList<qint64>{200, 200};
        QTest::newRow("down to the bottom") << qint64(11) << int(Qt::Key_Down) << QList<qint64>{10, 10};
        // The range starts at 10, but a stored 5 is neither raised on showing nor pulled up to 10
        // by a press: it steps to 6 and then 7.
        QTest::newRow("below the range, shown as stored") << qint64(5) << int(Qt::Key_Up) << QList<qint64>{6, 7};
    }

    void stepperWritesEveryStepWithinItsRange()
    {
        QFETCH(qint64, stored);
        QFETCH(int, key);
        QFETCH(QList<qint64>, written);
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, stored);
        showTab();
        auto *stepper = control<QSpinBox>(QStringLiteral("historyCountStepper"));
        auto *label = control<QLabel>(QStringLiteral("historyCountLabel"));
        QVERIFY(stepper && label);
        // Checked before any key press, so the label must come from the stored count, even one
        // below the range.
        QCOMPARE(label->text(), QStringLiteral("Keep %1 items").arg(stored));
        for (qint64 value : written) {
            QTest::keyClick(stepper, Qt::Key(key));
            // Compared after each press, so an intermediate step has to be saved as well as the
            // last one.
            QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(value));
            QCOMPARE(label->text(), QStringLiteral("Keep %1 items").arg(value));
        }
    }

    void typedCountIsWrittenOnceComplete()
    {
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 15);
        showTab();
        auto *stepper = control<QSpinBox>(QStringLiteral("historyCountStepper"));
        QVERIFY(stepper);
        // Counts how often the stepper announces a new value, to tell one change from three.
        QSignalSpy steps(stepper, &QSpinBox::valueChanged);
        stepper->setFocus();
        // With everything selected, the first digit typed replaces the old 15 instead of being
        // added to it.
        stepper->selectAll();
        QTest::keyClicks(stepper, QStringLiteral("150"));
        // "1" and "15" on the way must not cut the history down.
        QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(15));
        // Return completes the entry, and this is the moment at which 150 is stored.
        QTest::keyClick(stepper, Qt::Key_Return);
        QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(150));
        // One signal for the whole entry: whatever listens to the stepper never saw 1 or 15 as a
        // count.
        QCOMPARE(steps.count(), 1);
    }

    void launchAtLoginShowsWhatTheSystemAnswers()
    {
        showTab();
        auto *toggle = control<QCheckBox>(QStringLiteral("launchAtLoginToggle"));
        auto *error = control<QLabel>(QStringLiteral("launchAtLoginError"));
        QVERIFY(toggle && error);
        // Off at first, because no autostart entry exists when the test begins.
        QVERIFY(!toggle->isChecked());

        QTest::mouseClick(toggle, Qt::LeftButton);
        // The box and the file are checked together: a tick has to mean that the entry is really
        // there.
        QVERIFY(toggle->isChecked());
        QVERIFY(QFile::exists(AutostartEntry::defaultFilePath()));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!QFile::exists(AutostartEntry::defaultFilePath()));

        // A file where the autostart folder must be: the entry cannot be written.
        QVERIFY(QDir(autostartFolder()).removeRecursively());
        {
            // Opening for writing creates an empty file under the folder's name, and the end of
            // the scope closes it.
            QFile blocker(autostartFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The click asked for on, but the entry could not be written, so the toggle has to go back
        // to off.
        QVERIFY(!toggle->isChecked());
        QVERIFY(error->isVisible());
        // The message has to name the folder in question, so that the user can see where the
        // problem lies.
        QVERIFY2(error->text().contains(autostartFolder()), qPrintable(error->text()));
        QCOMPARE(error->palette().color(QPalette::WindowText), QColor(Qt::red));

        // The next change clears the old error.
        QVERIFY(QFile::remove(autostartFolder()));
        // The blocking file is gone but the folder is not back, so this click must also create the
        // folder again.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QVERIFY(!error->isVisible());
    }

    void launchAtLoginFollowsStartupApplicationsWhenScrivoComesBack()
    {
        showTab();
        auto *toggle = control<QCheckBox>(QStringLiteral("launchAtLoginToggle"));
        QVERIFY(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        m_tab->activateWindow();
        // Scrivo has to be active first, or the later wait for the inactive state could pass
        // without any change of window.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationActive, kTimeout);

        // The user switches the entry off elsewhere, then comes back to Scrivo.
        QProcess other;
        // A separate process, so that its window takes the focus away from the whole application.
        // The -name option gives the window the name that xdotool searches for below.
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("elsewhere"),
                                                  QStringLiteral("Startup Applications")});
        QVERIFY(other.waitForStarted(kTimeout));
        QString otherWindow;
        // The process runs before its window exists, so the search is repeated until it prints
        // something. The assignment inside keeps the last output for the next step.
        QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = DesktopTools::output(QStringLiteral("xdotool"),
                                                                      {QStringLiteral("search"), QStringLiteral("--classname"),
                                                                       QStringLiteral("elsewhere")}))
                                      .isEmpty(),
                                 kTimeout);
        // The search prints one window id per line, and the first is enough. With --sync, xdotool
        // waits until the window is active.
        QVERIFY(DesktopTools::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow.split('\n').first()}));
        // Qt hears of the change through its own events, which may come after xdotool has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationInactive, kTimeout);
        QVERIFY(QFile::remove(AutostartEntry::defaultFilePath()));
        // Still ticked while Scrivo is in the background: removing the file alone does not change
        // the toggle, coming back does.
        QVERIFY(toggle->isChecked());

        QVERIFY(DesktopTools::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_tab->winId())}));
        // The toggle reads the entry again on activation and finds it gone. This too arrives as an
        // event, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!toggle->isChecked(), kTimeout);
        // Ended and waited for, so the QProcess is not destroyed while its program is still
        // running.
        other.kill();
        other.waitForFinished(kTimeout);
    }

    void olderBoxesWriteTheirSettings_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        // Despite its name this box is not inverted: ticked stores true, as the test expects for
        // all these boxes.
        QTest::newRow("capture sound") << "turnOffCaptureSoundCheckbox" << AppSettings::Keys::captureSound;
        QTest::newRow("copy sound") << "playSoundOnCopyButton" << AppSettings::Keys::playSoundOnCopy;
        QTest::newRow("notices") << "turnOffCaptureSuccessNotificationCheckbox"
                                 << AppSettings::Keys::captureSuccessNotification;
        QTest::newRow("QR codes") << "qrDetectCheckbox" << AppSettings::Keys::isQRDetectionEnabled;
        QTest::newRow("clear on quit") << "clearHistoryOnQuitCheckbox" << AppSettings::Keys::clearHistoryOnQuit;
    }

    // A box that is on stores true, the capture sound's too (true: the sound plays).
    void olderBoxesWriteTheirSettings()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        showOlderControls();
        auto *older = control<QCheckBox>(box);
        QVERIFY(older);
        // The loop expects the first click to tick the box and the second to clear it, so the box
        // has to be unticked when shown. The click goes 8 pixels in from the left edge, at half
        // height.
        for (const bool on : {true, false}) {
            // On the box itself, which is all of the control that takes clicks.
            QTest::mouseClick(older, Qt::LeftButton, {}, QPoint(8, older->height() / 2));
            QCOMPARE(older->isChecked(), on);
            QCOMPARE(storedEntry(key), boolEntry(on));
        }
    }

    void olderStepperActsFromElevenToNinetyNine_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("stored"); // afterwards; 15 was stored before
        QTest::addColumn<QString>("field");
        // 11 is the lowest result the older stepper stores, and the field then shows it.
        QTest::newRow("10 up to 11") << 10 << int(Qt::Key_Up) << qint64(11) << "11";
        QTest::newRow("98 up to 99") << 98 << int(Qt::Key_Up) << qint64(99) << "99";
        // The step itself gives 10, which is outside what the stepper acts on: the stored 15 stays
        // and the field is left empty.
        QTest::newRow("11 down to 10") << 11 << int(Qt::Key_Down) << qint64(15) << "";
        // The same at the upper end: 100 is one too many, so neither the setting nor the field
        // changes.
        QTest::newRow("99 up to 100") << 99 << int(Qt::Key_Up) << qint64(15) << "";
    }

    void olderStepperActsFromElevenToNinetyNine()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(qint64, stored);
        QFETCH(QString, field);
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 15);
        showOlderControls();
        auto *stepper = control<QSpinBox>(QStringLiteral("copyHistoryStepper"));
        auto *text = control<QLineEdit>(QStringLiteral("copyHistoryTextField"));
        QVERIFY(stepper && text);
        {
            // Moves the stepper to its start without signals, so this placement writes nothing and
            // the key press below is the first change seen.
            const QSignalBlocker quiet(stepper);
            stepper->setValue(from);
        }
        stepper->setFocus();
        QTest::keyClick(stepper, Qt::Key(key));
        // Where the step is ignored, this is still the 15 stored at the start.
        QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(stored));
        QCOMPARE(text->text(), field);
    }

    void olderCountFieldStoresWhatIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored"); // 15 was stored before
        QTest::addColumn<QString>("shown");
        // The sign is accepted and the number stored is 25, while the field keeps the text as
        // typed.
        QTest::newRow("+25") << "+25" << qint64(25) << "+25";
        QTest::newRow("120") << "120" << qint64(120) << "120";
        QTest::newRow("letters") << "abc" << qint64(15) << "15";
        // Twenty digits do not fit a 64-bit integer, so the text is refused like letters are: 15
        // stays stored and comes back into the field.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(15) << "15";
        // A leading space is refused, although the number after it would be within range.
        QTest::newRow("a space") << " 30" << qint64(15) << "15";
        // Below the form's range: a count under 1 would empty the history.
        QTest::newRow("0") << "0" << qint64(10) << "0";
        // Stored as the upper limit of 200, while the field goes on showing 5000. The 0 above is
        // handled alike at the lower limit of 10.
        QTest::newRow("5000") << "5000" << qint64(200) << "5000";
    }

    void olderCountFieldStoresWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, 15);
        showOlderControls();
        auto *text = control<QLineEdit>(QStringLiteral("copyHistoryTextField"));
        auto *stepper = control<QSpinBox>(QStringLiteral("copyHistoryStepper"));
        QVERIFY(text && stepper);
        // The paste below replaces the field's content, as the expected texts hold nothing but the
        // typed part.
        text->setFocus();
        // Pasted, so that the field changes in one edit.
        QGuiApplication::clipboard()->setText(typed);
        // Typed key by key, 120 would pass through 1 and 12, and each could be stored on the way.
        QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(stored));
        QCOMPARE(text->text(), shown);
        // The stepper follows the stored count and not the typed text, held to its own limits: for
        // 5000 it is set from 200, cut to its maximum if that is lower.
        QCOMPARE(stepper->value(), std::clamp<int>(int(stored), stepper->minimum(), stepper->maximum()));

        // Emptied: the stored count comes back and is written back unchanged.
        text->selectAll();
        // With all text selected, one Backspace empties the field in a single edit.
        QTest::keyClick(text, Qt::Key_Backspace);
        // The count that returns is the stored one, so after 5000 the field now shows 200.
        QCOMPARE(text->text(), QString::number(stored));
        QCOMPARE(storedEntry(AppSettings::Keys::copyHistoryCount), integerEntry(stored));
    }

    void olderLaunchAtLoginBoxShowsWhatTheSystemAnswers()
    {
        showOlderControls();
        auto *box = control<QCheckBox>(QStringLiteral("launchAtLoginCheckbox"));
        QVERIFY(box);
        // The click is placed on the tick box at the left and not in the middle of the control, as
        // for the other older boxes.
        const QPoint onTheBox(8, box->height() / 2);
        QTest::mouseClick(box, Qt::LeftButton, {}, onTheBox);
        QVERIFY(box->isChecked());
        QVERIFY(QFile::exists(AutostartEntry::defaultFilePath()));
        QTest::mouseClick(box, Qt::LeftButton, {}, onTheBox);
        QVERIFY(!box->isChecked());
        QVERIFY(!QFile::exists(AutostartEntry::defaultFilePath()));

        // A file where the autostart folder must be: the box stays off and the error is shown.
        QVERIFY(QDir(autostartFolder()).removeRecursively());
        {
            // Leaves an empty file where the folder was, so the next click cannot write the entry.
            QFile blocker(autostartFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QTest::mouseClick(box, Qt::LeftButton, {}, onTheBox);
        QVERIFY(!box->isChecked());
        QMessageBox *error = nullptr;
        // Here the error is a message box that belongs to the tab, not a label in the form. It is
        // looked up again at each poll until it exists and is visible.
        QTRY_VERIFY_WITH_TIMEOUT((error = m_tab->findChild<QMessageBox *>(QStringLiteral("launchAtLoginError")))
                                     && error->isVisible(),
                                 kTimeout);
        QVERIFY2(error->text().contains(autostartFolder()), qPrintable(error->text()));
        error->button(QMessageBox::Ok)->click();
        // Taken away so that later tests can create the autostart folder; cleanup removes just the
        // entry.
        QVERIFY(QFile::remove(autostartFolder()));
    }

    void aSettingThatCannotBeSavedIsShown()
    {
        showTab();
        auto *qr = control<QCheckBox>(QStringLiteral("detectQRCodesToggle"));
        auto *sound = control<QCheckBox>(QStringLiteral("copySoundToggle"));
        auto *message = control<QLabel>(QStringLiteral("settingsSaveError"));
        QVERIFY(qr && sound && message);
        const QString folder = QFileInfo(UserDefaults::standard().filePath()).absolutePath();
        const QString aside = folder + QStringLiteral(".aside");
        // The folder is moved and not deleted, so the settings saved so far can be put back later
        // in the test.
        QVERIFY(QDir().rename(folder, aside));
        {
            // A plain file under the folder's name makes the save fail, since the folder can be
            // neither used nor created.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Noted and not assumed, because earlier tests leave the settings in differing states.
        const bool qrBefore = qr->isChecked();
        QTest::mouseClick(qr, Qt::LeftButton);
        // Visible right after the click, so the failed save is reported within the click itself.
        QVERIFY(message->isVisible());
        QVERIFY2(message->text().contains(UserDefaults::standard().filePath()), qPrintable(message->text()));

        // Once the folder can be written again, the next change saves both.
        QVERIFY(QFile::remove(folder));
        // The folder returns with its old file, which does not have the QR change yet: that value
        // so far exists in memory alone.
        QVERIFY(QDir().rename(aside, folder));
        const bool soundBefore = sound->isChecked();
        QTest::mouseClick(sound, Qt::LeftButton);
        // A save that succeeds takes the old message away without any further step by the user.
        QVERIFY(!message->isVisible());
        // This click was on the sound toggle, yet the QR change is in the file too: a save writes
        // all the values held in memory, including the one that failed before.
        QCOMPARE(storedEntry(AppSettings::Keys::isQRDetectionEnabled), boolEntry(!qrBefore));
        QCOMPARE(storedEntry(AppSettings::Keys::playSoundOnCopy), boolEntry(!soundBefore));
    }
};

SCRIVO_TEST_MAIN(tst_GeneralSettings)
#include "tst_generalsettings.moc"
