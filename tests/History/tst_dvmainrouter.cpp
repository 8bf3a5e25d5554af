// SCRIVO_TEST_NEEDS_DISPLAY: other programs copy to the real clipboard with xclip.
#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "History/DVMainRouter.h"
#include "History/HistoryStore.h"
#include "History/SBMItem.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include "RawStore.h"
#include "StdoutCapture.h"
#include "HistoryTestTools.h"
#include "ForeignClipboard.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The "cut back to the limit" row depends on this value: five stored records plus one new text
// make six, so the oldest one, e1, has to go.
constexpr int historyLimit = 5;

}

// Runs a DVMainRouter against a real store file, menu and tray icon, built anew by init() for each
// test. The tests call checkClipboard() themselves instead of waiting for a timer, so each poll
// happens at a known point.
class DVMainRouterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The scrivo folder in this path does not exist yet when makeRouter() runs, so the store has
    // to create it. RawStore opens the same path to check what really reached the file.
    QString m_path;
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    // Keeps plain pointers to m_statusItem and m_store without owning them, so it has to be
    // destroyed before either of them.
    std::unique_ptr<DVMainRouter> m_router;
    ForeignClipboard m_clipboard;

    // Reads each title through DVMainRouter::itemTitle() and not QAction::text(), because the text
    // shown in the menu is altered: "Tom & Jerry\tshow" is displayed as "Tom && Jerry show".
    QStringList menuTitles() const
    {
        QStringList titles;
        for (const QAction *item : m_menu->actions())
            titles.append(DVMainRouter::itemTitle(item));
        return titles;
    }

    // Lists the store's working set, newest first, which includes records not yet written. A test
    // that cares about the file has to look at it through RawStore as well.
    QStringList history() { return HistoryTestTools::titlesOf(SBMItem::fetchAll(*m_store)); }


    // Builds the store, menu, icon and router and links them. A test that calls this a second time
    // must reset m_router first, since assigning m_store and m_statusItem destroys the objects the
    // old router points to.
    void makeRouter(const QString &storePath)
    {
        m_store = std::make_unique<HistoryStore>(storePath);
        // The result is ignored on purpose: reportsAFailedSave() passes a path that cannot be
        // opened and still needs a working router.
        m_store->load();
        m_menu = std::make_unique<QMenu>();
        m_statusItem = std::make_unique<QSystemTrayIcon>();
        // setContextMenu() does not take ownership, so m_menu must outlive its use by the icon.
        // The router is given no menu of its own and reaches this one through statusItem.
        m_statusItem->setContextMenu(m_menu.get());
        m_router = std::make_unique<DVMainRouter>();
        m_router->statusItem = m_statusItem.get();
        m_router->persistentContainer = m_store.get();
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run, as no test here changes it again.
        UserDefaults::standard().setBool(AppSettings::Keys::playSoundOnCopy, false);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite"));
        // Written before the router exists and again for each test, so every poll trims to the
        // same limit.
        UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, historyLimit);
        makeRouter(m_path);
    }

    void cleanup()
    {
        // The router goes first because it points to the icon and the store; the icon goes before
        // the menu it refers to. The clipboard is cleared at the end so that a text copied by one
        // test is not picked up by the next.
        m_router.reset();
        m_statusItem.reset();
        m_menu.reset();
        m_store.reset();
        m_clipboard.clear();
    }

    void recordsEachNewText_data()
    {
        QTest::addColumn<QStringList>("menu");     // items before the poll
        QTest::addColumn<QStringList>("existing"); // records before the poll, oldest first
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("expectedMenu");
        QTest::addColumn<QStringList>("expectedHistory"); // newest first
        // True where the first poll must print the success line; false where the text adds no
        // record.
        QTest::addColumn<bool>("saved");

        // The same word in two encodings: nfc has four UTF-16 units, nfd has five because the
        // accent is a separate character. A plain QString comparison finds them different, so the
        // row using both passes only if the router compares them by canonical equivalence.
        const QString nfc = QStringLiteral("caf\u00E9");
        const QString nfd = QStringLiteral("cafe\u0301");
        // Holds e1 to e5, oldest first, which is exactly as many records as the limit allows.
        QStringList full;
        for (int i = 1; i <= historyLimit; ++i)
            full.append(QStringLiteral("e%1").arg(i));

        QTest::newRow("a new text") << QStringList{} << QStringList{} << "alpha" << QStringList{"alpha"}
                                    << QStringList{"alpha"} << true;
        QTest::newRow("already a menu item") << QStringList{"alpha"} << QStringList{"alpha"} << "alpha"
                                             << QStringList{"alpha"} << QStringList{"alpha"} << false;
        QTest::newRow("canonically equivalent to a menu item")
            << QStringList{nfc} << QStringList{nfc} << nfd << QStringList{nfc} << QStringList{nfc} << false;
        // The record exists but the menu is empty, so the text counts as new and a second record
        // with the same title is stored. Duplicates are judged by the menu alone.
        QTest::newRow("an item, not the record, decides")
            << QStringList{} << QStringList{"alpha"} << "alpha" << QStringList{"alpha"}
            << QStringList{"alpha", "alpha"} << true;
        // The empty text is appended after "alpha" in the menu, which also keeps the second poll
        // from adding it again, but no record is made and nothing is printed.
        QTest::newRow("an empty text is listed, not stored")
            << QStringList{"alpha"} << QStringList{"alpha"} << "" << QStringList{"alpha", ""}
            << QStringList{"alpha"} << false;
        QTest::newRow("ampersand and tab kept exactly")
            << QStringList{} << QStringList{} << "Tom & Jerry\tshow" << QStringList{"Tom & Jerry\tshow"}
            << QStringList{"Tom & Jerry\tshow"} << true;
        // Six records are cut to five by date, so e1 is dropped. The menu starts empty and gains
        // just the new text, as it is not filled from the store.
        QTest::newRow("cut back to the limit")
            << QStringList{} << full << "new" << QStringList{"new"} << QStringList{"new", "e5", "e4", "e3", "e2"}
            << true;
    }

    void recordsEachNewText()
    {
        QFETCH(QStringList, menu);
        QFETCH(QStringList, existing);
        QFETCH(QString, copied);
        QFETCH(QStringList, expectedMenu);
        QFETCH(QStringList, expectedHistory);
        QFETCH(bool, saved);

        for (const QString &title : std::as_const(menu))
            m_router->addMenuItem(title);
        // The existing records are dated from about an hour ago, one second apart, so they sort in
        // the order given and are all older than the text copied below. With equal dates the
        // trimmed record would depend on the tie rule instead.
        QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const QString &title : std::as_const(existing)) {
            SBMenuItem record;
            record.title = title;
            record.copiedDate = date = date.addSecs(1);
            m_store->insert(record);
        }
        // save() returns an error on failure and nothing on success, hence the negation. Saving
        // here leaves no pending changes, so the later checks concern the polls alone.
        QVERIFY(!m_store->save());

        QVERIFY(m_clipboard.copyText(copied));
        StdoutCapture out;
        // The second poll sees the text as a menu item and leaves everything as it is.
        m_router->checkClipboard();
        m_router->checkClipboard();

        QCOMPARE(menuTitles(), expectedMenu);
        QCOMPARE(history(), expectedHistory);
        // One line at most, although there are two polls: a second poll that saved again would
        // print the line twice and fail the comparison.
        const QStringList printed = saved ? QStringList{QStringLiteral(
                                                "Item saved successfully and history trimmed to max: %1")
                                                            .arg(historyLimit)}
                                          : QStringList{};
        QCOMPARE(out.lines(), printed);
        // What was reported saved is in the file.
        QVERIFY(!m_store->hasChanges());
        // history() reads the working set, so the row count in the file is compared separately.
        QCOMPARE(RawStore(m_path).count(), qint64(expectedHistory.size()));
    }

    void menuShowsTitlesAsTheyAre()
    {
        m_router->addMenuItem(QStringLiteral("Tom & Jerry\tshow"));
        // value(0) gives a null pointer when the menu is empty, so a missing item fails the next
        // check instead of crashing the test.
        const QAction *item = m_menu->actions().value(0);
        QVERIFY(item);
        // No mnemonic, no shortcut column: the text reads as copied.
        QCOMPARE(item->text(), QStringLiteral("Tom && Jerry show"));
        QVERIFY(item->shortcut().isEmpty());
    }

    void passesOverWhatIsNotPlainText()
    {
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(TestImages::blank(QSize(8, 8)).save(&buffer, "PNG"));
        }
        QVERIFY(m_clipboard.copy(png, QStringLiteral("image/png")));
        // Confirms the starting point: the clipboard holds an image and offers no string, so the
        // poll below really meets content without text.
        QVERIFY(!Pasteboard::general().string());
        m_router->checkClipboard();
        QCOMPARE(menuTitles(), QStringList{});

        // A password manager's secret is neither listed nor stored.
        auto *secret = new QMimeData;
        // The secret is offered as ordinary text too, so a router that ignored the hint set on the
        // next line would list and store it.
        secret->setText(QStringLiteral("hunter2"));
        secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        QVERIFY(Pasteboard::general().writeItem(secret));
        m_router->checkClipboard();
        QCOMPARE(menuTitles(), QStringList{});
        QCOMPARE(history(), QStringList{});
    }

    void doesNothingWithoutItsFields()
    {
        QVERIFY(m_clipboard.copyText(QStringLiteral("alpha")));
        StdoutCapture out;

        // Takes away one link at a time: first the store, then the menu, then the status item. The
        // clipboard holds "alpha" throughout, so a poll that went ahead would leave a trace in the
        // menu, the history or the output.
        m_router->persistentContainer = nullptr;
        m_router->checkClipboard();
        QCOMPARE(menuTitles(), QStringList{});

        m_router->persistentContainer = m_store.get();
        m_statusItem->setContextMenu(nullptr);
        m_router->checkClipboard();
        // m_menu still exists, merely detached from the icon, so the final menuTitles() would show
        // an item added to it by mistake.
        m_router->addMenuItem(QStringLiteral("beta"));

        m_router->statusItem = nullptr;
        m_router->checkClipboard();
        m_router->addMenuItem(QStringLiteral("beta"));

        QCOMPARE(menuTitles(), QStringList{});
        QCOMPARE(history(), QStringList{});
        QCOMPARE(out.lines(), QStringList{});
    }

    void reportsAFailedSave()
    {
        // A file where the store's folder must be: nothing can be written.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The old router must be gone before makeRouter() replaces the store and icon it points
        // to.
        m_router.reset();
        makeRouter(blocker + QStringLiteral("/Dupelo.sqlite"));

        QVERIFY(m_clipboard.copyText(QStringLiteral("alpha")));
        StdoutCapture out;
        m_router->checkClipboard();
        const QStringList lines = out.lines();
        QCOMPARE(lines.size(), 1);
        // The prefix alone is not enough: some text must follow it, so that the reason for the
        // failure is reported too.
        QVERIFY2(lines[0].startsWith(QStringLiteral("Failed to save or purge items: ")) &&
                     lines[0].size() > QStringLiteral("Failed to save or purge items: ").size(),
                 qPrintable(lines[0]));
        // The text is listed even though it could not be saved, so the next poll will treat it as
        // known and not insert it a second time.
        QCOMPARE(menuTitles(), QStringList{"alpha"});
        // Not lost: it waits in the working set for the next save that works.
        QVERIFY(m_store->hasChanges());
    }

    void answersItsMessages()
    {
        // Calling by name works only while the method is known to Qt's meta-object system;
        // otherwise invokeMethod() returns false and the check fails.
        QVERIFY(QMetaObject::invokeMethod(m_router.get(), "addMenuItem", Q_ARG(QString, QStringLiteral("listed"))));
        QVERIFY(m_clipboard.copyText(QStringLiteral("copied")));
        QVERIFY(QMetaObject::invokeMethod(m_router.get(), "checkClipboard"));
        QCOMPARE(menuTitles(), (QStringList{"listed", "copied"}));
        // "listed" was added straight to the menu, which stores nothing. Only the text found by
        // the poll becomes a record.
        QCOMPARE(history(), QStringList{"copied"});

        QTimer timer;
        // The one-minute interval keeps the timer from firing during the test; only its active
        // state matters.
        timer.start(60000);
        // The timer lives on the stack, so appDidTerminate() may stop it and drop the pointer but
        // must not delete it.
        m_router->clipboardTimer = &timer;
        QVERIFY(QMetaObject::invokeMethod(m_router.get(), "appDidTerminate"));
        QVERIFY(!timer.isActive());
        QVERIFY(!m_router->clipboardTimer);
        // Harmless without a timer.
        m_router->appDidTerminate();
    }

    void choosingAnItemPollsTheApplicationsClipboard()
    {
        // A menu item has no target of its own: it reaches the application's
        // delegate, which records the clipboard in its history.
        AppDelegate delegate(m_dir->filePath(QStringLiteral("app/Dupelo.sqlite")));
        m_router->addMenuItem(QStringLiteral("older"));
        QVERIFY(m_clipboard.copyText(QStringLiteral("on the clipboard")));
        m_menu->actions().value(0)->trigger();
        // The delegate's poll reads the clipboard off the main thread and records it when the text arrives.
        QTRY_COMPARE_WITH_TIMEOUT(HistoryTestTools::titlesOf(SBMItem::fetchAll()), QStringList{"on the clipboard"}, 30000);
        // The delegate has its own store under "app", so an empty list here shows that the
        // router's store was not the one that recorded the text.
        QCOMPARE(history(), QStringList{});
    }
};

SCRIVO_TEST_MAIN(DVMainRouterTest)
#include "tst_dvmainrouter.moc"
