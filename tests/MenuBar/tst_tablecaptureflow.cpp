// SCRIVO_TEST_NEEDS_DISPLAY: notices and alerts are real windows, the clipboard is read back by xclip.
// Capture Table from the command to the clipboard and the history: a stand-in
// region picker hands over a drawn table, the real recogniser reads it, and a
// stand-in engine is used only for the answers that cannot be provoked here.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/DVUtliity.h"
#include "Capture/ScreenRecordPermissionService.h"
#include "Capture/TableCaptureService.h"
#include "Capture/TextRecognitionRecoveryController.h"
#include "FloatingAlertController.h"
#include "History/SBMItem.h"
#include "MenuBar/DVAlertDisplayViewController.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/ShortcutName.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Permission/ScreenCaptureAccess.h"

#include "AppTestTools.h"
#include "DesktopTools.h"
#include "HistoryTestTools.h"
#include "LogRecorder.h"
#include "ModalAlertWatcher.h"
#include "RuledTableImage.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

using AppTestTools::drainMainQueue;
using AppTestTools::noticeOnScreen;

namespace {

using Kind = CopyAlertNotifiaction::Case;

// The rows are both drawn into the picture that the picker hands over and expected back from the
// recogniser. The title below and the TSV and CSV literals further down spell out the same cells,
// so a changed cell has to be changed there too.
const QList<QStringList> kCities = {
    {"City", "Country", "Code"},
    {"Paris", "France", "33"},
    {"Berlin", "Germany", "49"},
    {"Madrid", "Spain", "34"},
};
// Four rows by three columns counts the heading row as a row; the cells of that first row then
// follow, joined by commas.
const QString kCitiesTitle = QStringLiteral("Table · 4 × 3 · City, Country, Code");

// Builds the table that the recogniser should arrive at, so that tests can compare whole values
// and not only the rendered text.
ScrivoTable cities()
{
    ScrivoTable table;
    for (const QStringList &row : kCities) {
        QList<ScrivoTableCell> cells;
        for (const QString &text : row)
            cells.append({text, 1, 1});
        table.rows.append(cells);
    }
    return table;
}

// The region picker's stand-in. It notes each run; while the file "hold"
// exists it waits, as a user still choosing; "mode" makes it cancel, fail,
// or leave a file that is no image.
const char *pickerScript = R"sh(#!/bin/sh
for out; do :; done
dir=$(dirname "$0")
echo run >> "$dir/runs"
if [ -e "$dir/hold" ]; then
  touch "$dir/holding"
  while [ -e "$dir/hold" ]; do sleep 0.05; done
fi
case "$(cat "$dir/mode" 2>/dev/null)" in
  cancel) exit 1 ;;
  fail) echo "cannot open display" >&2; exit 2 ;;
  garbage) echo "no image" > "$out" ;;
  *) cp "$dir/region.png" "$out" ;;
esac
)sh";

// Expected headings come from the function of the notice's own view controller, so rewording a
// notice does not break these tests.
QString heading(Kind kind)
{
    return DVAlertDisplayViewController::headingText(kind);
}

// A recognition engine that answers with errors only.
TableCaptureService::Engine failingEngine(bool available)
{
    // Both recognisers answer with this one error, so the result is an engine failure whichever of
    // them the service asks. The lambdas capture it by value because they live on in the returned
    // Engine after this function has ended.
    const ScrivoError broken = TextRecognizer::makeError(TextRecognizer::internalError, QStringLiteral("engine broke"));
    return TableCaptureService::Engine{
        [available] { return available; },
        [broken](const QImage &, TableCaptureService::Deadline) { return TableStructureRecognizer::Result{{}, broken}; },
        [broken](const QImage &, TableCaptureService::Deadline) {
            TextRecognizer::Result result;
            result.error = broken;
            return result;
        },
        {},
    };
}

}

// Each row runs on a setup of its own: init() writes the picker script, a picture and a new
// database, and cleanup() takes the controller and the overrides down again. A test steers the
// picker through small files ("mode", "hold"), starts captureTable(), waits in captureEnds() for
// the controller's flag to drop, and then compares notice, alert, history, clipboard and the
// number of picker runs. Preferences, clipboard and the shared controllers outlive a row, which is
// why init() puts them back to a known state.
class TableCaptureFlowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The controller gets this object, and in some rows the service, as a raw pointer, so both
    // must outlive it.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<HVStatusMenuController> m_controller;
    std::unique_ptr<TableCaptureService> m_service;
    // The watcher below keeps the address of this object. init() therefore assigns new values into
    // it in place, and the watcher is declared after it so that it is destroyed first.
    ModalAlertAnswer m_alerts;
    std::unique_ptr<ModalAlertWatcher> m_watcher;
    // Counts the access checks of the current row. The "withdrawn" row grants access by this
    // number, so it has to start at 0 each time.
    std::atomic_int m_preflights{0};

    QString file(const QString &name) const { return m_dir->filePath(name); }

    // Creates or truncates a control file and tells whether all of it was written. With no
    // contents, write() returns 0, which equals the size, so an empty file counts as success. The
    // file is closed on return, so the script can read it at once.
    bool touch(const QString &name, const QByteArray &contents = {})
    {
        QFile f(file(name));
        return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
    }

    // The script appends one line per run, so the line count is the number of runs. A file that
    // does not exist means that the picker was never started and gives 0.
    int pickerRuns() const
    {
        QFile runs(file(QStringLiteral("runs")));
        return runs.open(QIODevice::ReadOnly) ? int(runs.readAll().count('\n')) : 0;
    }

    // Titles in the order of fetchAll(); the tests expect the newest first, with "earlier" from
    // init() at the end.
    static QStringList history()
    {
        QStringList titles;
        for (const SBMItem &entry : SBMItem::fetchAll())
            titles.append(entry.title);
        return titles;
    }

    // Starts from a default Capabilities value and sets this one member, so the result does not
    // depend on what the machine running the test can do.
    static void setCapable(bool tableCapture)
    {
        Capabilities capabilities;
        capabilities.tableCapture = tableCapture;
        Capabilities::setOverrideForTesting(capabilities);
    }

    static void setNotices(bool on)
    {
        UserDefaults::standard().setBool(AppSettings::Keys::captureSuccessNotification, on);
    }

    // The controller behind this flag is shared and outlives a row, so a row has to set the value
    // it wants to start from.
    static void setEpisodeSpent(bool spent)
    {
        TextRecognitionRecoveryController::shared().setHasPresentedRecognitionFailureInCurrentEpisode(spent);
    }

    static bool episodeSpent()
    {
        return TextRecognitionRecoveryController::shared().hasPresentedRecognitionFailureInCurrentEpisode();
    }

    // Every way a capture ends clears the flag.
    bool captureEnds() const
    {
        // qWaitFor keeps the event loop running, so results queued for the main thread can arrive
        // during the wait. It returns at once when the flag is already down, and gives false after
        // two minutes.
        return QTest::qWaitFor([this] { return !m_controller->isRecognizingTable; }, 120000);
    }

private slots:
    void init()
    {
        // The directory of the row before is deleted here, when the pointer is replaced, and not
        // in cleanup().
        m_dir = std::make_unique<QTemporaryDir>();
        QFile picker(file(QStringLiteral("picker")));
        QVERIFY(picker.open(QIODevice::WriteOnly));
        picker.write(pickerScript);
        // Closing writes the buffered script out, and the system refuses to execute a file that is
        // still open for writing.
        picker.close();
        QVERIFY(picker.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Drawn again for each row, because the "blank" row overwrites the picture.
        QVERIFY(RuledTableImage::draw(kCities).save(file(QStringLiteral("region.png"))));
        // This variable names the program that is started to pick a region, which puts the script
        // in its place.
        qputenv("SCRIVO_SCREENCAPTURE", file(QStringLiteral("picker")).toLocal8Bit());

        setCapable(true);
        m_preflights = 0;
        // Access is granted by default, and each check is counted. The lambda holds this test
        // object, so cleanup() has to take the override away.
        ScreenCaptureAccess::setOverrideForTesting([this] {
            ++m_preflights;
            return true;
        });
        UserDefaults &defaults = UserDefaults::standard();
        // With neither value stored, a row starts as if no format had been chosen and access had
        // never been asked for. Rows that need a value store it themselves.
        defaults.remove(AppSettings::Keys::tableCopyFormat);
        defaults.remove(ScreenRecordPermissionService::requestedFlagKey);
        setNotices(true);
        setEpisodeSpent(false);

        // The database lies in the temporary directory, so the history starts without entries of
        // other rows.
        m_delegate = std::make_unique<AppDelegate>(m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite")));
        m_controller = std::make_unique<HVStatusMenuController>();
        m_controller->delegate = m_delegate.get();
        // The same text goes into the history and onto the clipboard as a baseline. A failed
        // capture must leave both exactly like this, and a successful one must put its entry in
        // front.
        m_delegate->saveItem(QStringLiteral("earlier"));
        QVERIFY(Pasteboard::general().setString(QStringLiteral("earlier")));
        // A notice left from earlier would be read by noticeOnScreen() as the outcome of this row.
        FloatingAlertController::shared().dismiss();
        m_alerts = ModalAlertAnswer();
        // A modal alert waits for an answer and no user is there to give one, so the watcher is
        // told to press Escape.
        m_alerts.press = QStringLiteral("Escape");
        m_watcher = std::make_unique<ModalAlertWatcher>(&m_alerts);
    }

    void cleanup()
    {
        // A capture that a failed check left waiting ends before its controller goes.
        QFile::remove(file(QStringLiteral("hold")));
        captureEnds();
        // The controller goes first because it points at the service and the delegate.
        m_controller.reset();
        m_service.reset();
        m_delegate.reset();
        m_watcher.reset();
        // An empty optional and an empty function lift the overrides set in init(), or replaced
        // later by a row.
        Capabilities::setOverrideForTesting(std::nullopt);
        ScreenCaptureAccess::setOverrideForTesting({});
        FloatingAlertController::shared().dismiss();
    }

    void copiesInTheFormatReadAtTheStart_data()
    {
        QTest::addColumn<QString>("stored"); // null: no value stored
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("plainText"); // null: the format's rendering

        const QString tableJSON = DVUtliity::tableJSONPasteboardType();
        // Written out by hand, so that separators and line ends are checked independently of the
        // program's renderer. Rows with a null text compare with that renderer's own output
        // instead.
        const QString tsv = QStringLiteral("City\tCountry\tCode\nParis\tFrance\t33\nBerlin\tGermany\t49\nMadrid\tSpain\t34");
        const QString csv = QStringLiteral("City,Country,Code\nParis,France,33\nBerlin,Germany,49\nMadrid,Spain,34");
        QTest::newRow("nothing stored: rich table")
            << QString() << int(TableCopyFormat::richTable)
            << QStringList{tableJSON, "text/html", "text/rtf", "text/tab-separated-values", "text/plain"} << tsv;
        // "html" looks like a format, but the stored name of the HTML format is "htmlSource". An
        // unknown name has to fall back to the rich table, as if nothing were stored.
        QTest::newRow("not a format: rich table") << QStringLiteral("html") << int(TableCopyFormat::richTable)
                                                  << QStringList{tableJSON, "text/html", "text/rtf"} << tsv;
        // HTML here is offered as source text, so the type asked for is text/plain; only the rich
        // table row expects text/html.
        QTest::newRow("HTML") << QStringLiteral("htmlSource") << int(TableCopyFormat::html)
                              << QStringList{tableJSON, "text/plain"} << QString();
        QTest::newRow("TSV") << QStringLiteral("tsv") << int(TableCopyFormat::tsv)
                             << QStringList{tableJSON, "text/tab-separated-values"} << tsv;
        QTest::newRow("CSV") << QStringLiteral("csv") << int(TableCopyFormat::csv) << QStringList{tableJSON, "text/csv"}
                             << csv;
        QTest::newRow("Markdown") << QStringLiteral("markdown") << int(TableCopyFormat::markdown)
                                  << QStringList{tableJSON, "text/plain"} << QString();
        QTest::newRow("JSON") << QStringLiteral("json") << int(TableCopyFormat::json)
                              << QStringList{tableJSON, "application/json"} << QString();
    }

    // The format is the one stored when the command starts; the table lands
    // in the history first, and the clipboard monitor passes over its text.
    void copiesInTheFormatReadAtTheStart()
    {
        QFETCH(QString, stored);
        QFETCH(int, format);
        QFETCH(QStringList, types);
        QFETCH(QString, plainText);
        const TableCopyFormat copyFormat{TableCopyFormat::Case(format)};
        // Filled in here, where the format is known. The test is for null and not for empty,
        // because null is the mark for "use the rendering".
        if (plainText.isNull())
            plainText = DVUtliity::primaryString(cities(), copyFormat);
        if (!stored.isNull())
            QVERIFY(UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, stored));
        // Set so that the check near the end can show that a successful capture clears it;
        // starting from false would prove nothing.
        setEpisodeSpent(true);
        // The file must exist before the command starts, or the picker would run straight through
        // and leave no time to change the setting.
        QVERIFY(touch(QStringLiteral("hold")));

        m_controller->captureTable();
        QVERIFY(m_controller->isRecognizingTable);
        // The script creates "holding" once it is inside its wait. From here on the command has
        // certainly started, so the next change of the setting comes too late for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file(QStringLiteral("holding"))), 60000);

        // While the user chooses, the format setting changes ...
        const QString other = copyFormat == TableCopyFormat::json ? QStringLiteral("csv") : QStringLiteral("json");
        // The new value differs from the row's own in each case: the JSON row gets CSV, the others
        // JSON. If the format were read at the end, the TSV row would put JSON on the clipboard
        // and fail.
        QVERIFY(UserDefaults::standard().setString(AppSettings::Keys::tableCopyFormat, other));
        // ... and the wait for the user holds no thread of the shared pool.
        QThreadPool &pool = *QThreadPool::globalInstance();
        // With the limit at 1, a pool thread held by the capture would use up the only place, and
        // the small task below would not start before its timeout.
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        {
            // The check below returns from the function when it fails, so the old limit is
            // restored by a guard and not by a plain statement.
            auto restore = qScopeGuard([&pool, threads] { pool.setMaxThreadCount(threads); });
            // Shared with the task, which may still run after a timed-out check has left this
            // function.
            auto ran = std::make_shared<std::atomic_bool>(false);
            pool.start([ran] { *ran = true; });
            QTRY_VERIFY_WITH_TIMEOUT(*ran, 30000);
        }
        // While the picker waits, nothing may have been saved yet.
        QCOMPARE(history(), QStringList{"earlier"});

        // The script looks for the file every 0.05 seconds and goes on to copy the picture once it
        // is gone.
        QVERIFY(QFile::remove(file(QStringLiteral("hold"))));
        QVERIFY(captureEnds());

        QCOMPARE(pickerRuns(), 1);
        QCOMPARE(history(), (QStringList{kCitiesTitle, "earlier"}));
        // The stored entry must carry the table itself, cell by cell, and not just the right
        // title.
        QCOMPARE(SBMItem::fetchAll().first().table, std::optional<ScrivoTable>(cities()));
        QCOMPARE(DesktopTools::clipboardText(), plainText);
        // TARGETS is the X11 selection's list of offered types, one per line as xclip prints it.
        // Only the types named in the row are required; further ones do not fail the test.
        const QStringList offered = DesktopTools::clipboardText(QStringLiteral("TARGETS")).split(QLatin1Char('\n'));
        for (const QString &type : types)
            QVERIFY2(offered.contains(type), qPrintable(type + QStringLiteral(" in ") + offered.join(QLatin1Char(' '))));
        // Reads the JSON back from the clipboard and decodes it, so that a paste would get the
        // same table that the history holds.
        QCOMPARE(ScrivoTable::decode(DesktopTools::clipboardText(DVUtliity::tableJSONPasteboardType()).toUtf8()),
                 std::optional<ScrivoTable>(cities()));
        // The notice's type carries the format, so this also shows that the success message speaks
        // of the format read at the start; the heading alone would not.
        QCOMPARE(FloatingAlertController::shared().currentType(),
                 std::optional<CopyAlertNotifiaction>(CopyAlertNotifiaction::makeTableCaptureSuccess(copyFormat)));
        QCOMPARE(noticeOnScreen(), heading(Kind::tableCaptureSuccess));
        QVERIFY(!episodeSpent());
        QCOMPARE(m_alerts.shown, 0);

        // The delegate remembers the text the capture put on the clipboard. The poll that follows
        // must recognise it, or the history would gain a third entry for the same table.
        QCOMPARE(m_delegate->ignoredClipboardValue, std::optional<QString>(plainText));
        QVERIFY(HistoryTestTools::pollClipboard(*m_delegate));
        QCOMPARE(history(), (QStringList{kCitiesTitle, "earlier"}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("notices");
        QTest::addColumn<bool>("spentBefore");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("spentAfter");
        QTest::addColumn<int>("runs");

        // A null string stands for "nothing shown". It compares equal to an empty one, so it fits
        // whichever of the two is read back.
        const QString none;
        const QString screenshotAlert = QStringLiteral("Screen Capture Failed");
        const QString accessAlert = QStringLiteral("Screen Capture Access Required");
        const QString freshStart = QStringLiteral("Text Recognition Needs a Fresh Start");
        const QString unavailable = QStringLiteral("Table Capture Unavailable");
        const QString noTable = heading(Kind::tableCaptureFailed);

        QTest::newRow("selection cancelled") << "cancel" << true << false << none << none << false << 1;
        // The flag stays true: a screenshot that failed says nothing about recognition, so it
        // neither spends nor clears the episode.
        QTest::newRow("picker fails") << "fail" << true << true << none << screenshotAlert << true << 1;
        // The script ends with status 0 here, so only reading the file can show the failure, and
        // the alert must be the same as for a failing picker.
        QTest::newRow("picker leaves no image") << "garbage" << true << false << none << screenshotAlert << false << 1;
        // This row and the next both deny access and differ in the stored "requested" flag: with
        // it set the program shows its own alert, without it none. Neither gets as far as the
        // picker, hence 0 runs.
        QTest::newRow("access denied, asked before") << "denied" << true << true << none << accessAlert << true << 0;
        QTest::newRow("access asked for now") << "prompt" << true << false << none << none << false << 0;
        QTest::newRow("access gone by the screenshot") << "withdrawn" << true << false << none << accessAlert << false << 0;
        // Recognition worked and found no table, so the spent flag goes from true to false, even
        // in the next row, where no notice may be shown.
        QTest::newRow("no table") << "blank" << true << true << noTable << none << false << 1;
        QTest::newRow("no table, notices off") << "blank" << false << true << none << none << false << 1;
        // The first engine failure alerts and spends the episode; in the next row the episode is
        // already spent, so the same failure stays silent.
        QTest::newRow("engine fails") << "engineFails" << true << false << none << freshStart << true << 1;
        QTest::newRow("engine fails again in the episode") << "engineFails" << true << true << none << none << true << 1;
        QTest::newRow("engine not installed") << "notInstalled" << true << false << none << unavailable << false << 1;
    }

    // Nothing reaches the history or the clipboard, the capture ends, and the
    // user hears only what helps.
    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(bool, notices);
        QFETCH(bool, spentBefore);
        QFETCH(QString, notice);
        QFETCH(QString, alert);
        QFETCH(bool, spentAfter);
        QFETCH(int, runs);

        setNotices(notices);
        setEpisodeSpent(spentBefore);
        if (setup == QLatin1String("cancel") || setup == QLatin1String("fail") || setup == QLatin1String("garbage")) {
            // These three names are also the words the script looks for, so the row's setup can be
            // written into "mode" as it is.
            QVERIFY(touch(QStringLiteral("mode"), setup.toUtf8()));
        } else if (setup == QLatin1String("denied") || setup == QLatin1String("prompt")) {
            ScreenCaptureAccess::setOverrideForTesting([] { return false; });
            if (setup == QLatin1String("denied"))
                UserDefaults::standard().setBool(ScreenRecordPermissionService::requestedFlagKey, true);
        } else if (setup == QLatin1String("withdrawn")) {
            // Granted when asked, gone when the picker is about to start.
            ScreenCaptureAccess::setOverrideForTesting([this] { return ++m_preflights == 1; });
        } else if (setup == QLatin1String("blank")) {
            QImage blank(400, 200, QImage::Format_RGB32);
            blank.fill(Qt::white);
            QVERIFY(blank.save(file(QStringLiteral("region.png"))));
        } else {
            // The test keeps ownership, since the controller only gets a pointer. In this branch
            // the setup is one of the engine rows, and "notInstalled" alone makes the engine
            // report itself as unavailable.
            m_service = std::make_unique<TableCaptureService>(failingEngine(setup != QLatin1String("notInstalled")));
            m_controller->tableCaptureService = m_service.get();
        }

        m_controller->captureTable();
        QVERIFY(captureEnds());
        // The flag may drop before everything queued for the main thread has run, so the queue is
        // emptied before looking for notices and alerts.
        QVERIFY(drainMainQueue());

        QCOMPARE(noticeOnScreen(), notice);
        // The number is checked along with the text, so the same alert shown twice fails as well.
        QCOMPARE(m_alerts.shown, alert.isEmpty() ? 0 : 1);
        QCOMPARE(m_alerts.text, alert);
        if (setup == QLatin1String("notInstalled")) {
            QCOMPARE(m_alerts.informativeText,
                     TableCaptureError(TableCaptureError::unsupportedOperatingSystem).message());
            QCOMPARE(m_alerts.buttons, QStringList{"OK"});
        }
        QCOMPARE(episodeSpent(), spentAfter);
        QCOMPARE(pickerRuns(), runs);
        QCOMPARE(history(), QStringList{"earlier"});
        QCOMPARE(DesktopTools::clipboardText(), QStringLiteral("earlier"));
        // Nothing was put on the clipboard, so no value may be left for the monitor to pass over;
        // a later copy of that text would be missed.
        QVERIFY(!m_delegate->ignoredClipboardValue);
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("capable");
        QTest::addColumn<bool>("tableRuns");
        // Stored as int because -1 has to fit beside the values of Kind.
        QTest::addColumn<int>("showing"); // -1: no notice
        QTest::addColumn<bool>("popoverStays");
        QTest::addColumn<QString>("notice");

        // Without the capability the command does nothing at all: even the popover stays open. In
        // the other rows it closes the popover before it finds the capture running.
        QTest::newRow("table capture not possible here") << false << false << -1 << true << QString();
        QTest::newRow("a table capture runs") << true << true << -1 << false << heading(Kind::visionBusy);
        QTest::newRow("a table capture runs and says so")
            << true << true << int(Kind::recognizingTable) << false << heading(Kind::recognizingTable);
        // A notice about something else does not tell the user that recognition is under way, so
        // the busy notice replaces it.
        QTest::newRow("a table capture runs, another notice up")
            << true << true << int(Kind::copied) << false << heading(Kind::visionBusy);
    }

    // A command that cannot start touches nothing, and says so only when
    // no notice says recognition is under way.
    void refusals()
    {
        QFETCH(bool, capable);
        QFETCH(bool, tableRuns);
        QFETCH(int, showing);
        QFETCH(bool, popoverStays);
        QFETCH(QString, notice);

        setCapable(capable);
        // The follow-up capture at the end then ends as cancelled and leaves no notice or entry of
        // its own.
        QVERIFY(touch(QStringLiteral("mode"), "cancel"));
        if (showing >= 0)
            FloatingAlertController::shared().show(Kind(showing), false);
        QWidget popover;
        popover.show();
        m_controller->popoverWindow = &popover;
        // The flag is set by hand and no capture is really running, so it must still be set after
        // the refused command.
        m_controller->isRecognizingTable = tableRuns;

        m_controller->captureTable();

        QCOMPARE(popover.isVisible(), popoverStays);
        QCOMPARE(noticeOnScreen(), notice);
        QCOMPARE(m_controller->isRecognizingTable, tableRuns);
        QVERIFY(drainMainQueue());
        if (capable) {
            // The picker runs in order: had the refused command started a
            // capture, this one's run would be the second.
            m_controller->isRecognizingTable = false;
            m_controller->captureTable();
            QVERIFY(captureEnds());
        }
        QCOMPARE(pickerRuns(), capable ? 1 : 0);
    }

    void engineBusyAnswer_data()
    {
        QTest::addColumn<int>("showing");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no notice") << -1 << heading(Kind::visionBusy);
        // The table's own progress notice is out of date once the engine has refused, so it gives
        // way. In the next row the text capture is still at work and its notice has to stay.
        QTest::newRow("the table's progress notice") << int(Kind::recognizingTable) << heading(Kind::visionBusy);
        QTest::newRow("a text capture's progress notice")
            << int(Kind::recognizingText) << heading(Kind::recognizingText);
    }

    // No engine here answers busy; the answer is handed over as the service would give it.
    void engineBusyAnswer()
    {
        QFETCH(int, showing);
        QFETCH(QString, notice);
        if (showing >= 0) {
            // Flag and notice are set together, because a text progress notice counts as valid
            // only while a text capture runs.
            m_controller->isRecognizingText = showing == Kind::recognizingText;
            FloatingAlertController::shared().show(Kind(showing), false);
        }
        // Set as it would be during a capture, so that the handler can be seen to clear it.
        m_controller->isRecognizingTable = true;
        m_controller->handleTableCaptureError(TableCaptureError::engineBusy);
        QVERIFY(!m_controller->isRecognizingTable);
        QCOMPARE(noticeOnScreen(), notice);
        QCOMPARE(m_alerts.shown, 0);
        QCOMPARE(history(), QStringList{"earlier"});
    }

    // Escape in the picker says nothing, and a running text capture keeps its notice.
    void cancelKeepsTheTextCaptureNotice()
    {
        QVERIFY(touch(QStringLiteral("mode"), "cancel"));
        m_controller->isRecognizingText = true;
        FloatingAlertController::shared().show(Kind::recognizingText, false);
        m_controller->captureTable();
        QVERIFY(captureEnds());
        QVERIFY(drainMainQueue());
        QCOMPARE(noticeOnScreen(), heading(Kind::recognizingText));
        // The two captures have separate flags; ending the table capture must not end the text
        // capture.
        QVERIFY(m_controller->isRecognizingText);
        QCOMPARE(m_alerts.shown, 0);
    }

    void shortcutOnlyWhereTablesCanBeCaptured_data()
    {
        QTest::addColumn<bool>("capable");
        QTest::newRow("table capture possible") << true;
        QTest::newRow("table capture not possible") << false;
    }

    // Where tables cannot be captured the key stays free for other applications.
    void shortcutOnlyWhereTablesCanBeCaptured()
    {
        QFETCH(bool, capable);
        setCapable(capable);
        // The recorder has to exist before the shortcuts are registered, or it could miss the
        // lines the test waits for.
        LogRecorder log({QStringLiteral("com.halvern.scrivo.HotKeys")});
        m_controller->registerShortcuts();
        // Registration finishes later than the call, so the status is read only after the log says
        // that it is done.
        QTRY_VERIFY_WITH_TIMEOUT(log.messages().join(QLatin1Char('\n')).contains(QLatin1String("Global shortcuts ready")),
                                 60000);
        using Status = GlobalShortcutRegistry::Status;
        QCOMPARE(GlobalShortcutRegistry::shared().status(ShortcutName::captureTableSC()),
                 capable ? Status::Active : Status::NotListening);
        // The log has to name the shortcut where it is registered, and must not mention it where
        // it is left out.
        QCOMPARE(log.messages().join(QLatin1Char('\n')).contains(QLatin1String("captureTableSC")), capable);
    }
};

// The moc file is included after the class because the class with Q_OBJECT is defined in this
// source file and not in a header.
SCRIVO_TEST_MAIN(TableCaptureFlowTest)
#include "tst_tablecaptureflow.moc"
