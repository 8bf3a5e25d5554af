/*
 * Checks how HistoryStore creates, reads, saves and protects its file, and how SBMItem lists the
 * records. Tests prepare a file with raw bytes, with RawStore or with an earlier HistoryStore,
 * then open it with a new store and compare the listing, the printed lines and the file itself. A
 * HistoryStore keeps a working set in memory, so what it lists and what the file holds are checked
 * separately. Its calls return an error on failure and nothing on success, which is why success is
 * written as a negation.
 */
#include "Capture/ScrivoTable.h"
#include "History/HistoryStore.h"
#include "History/SBMItem.h"

#include "RawStore.h"
#include "StdoutCapture.h"
#include "HistoryTestTools.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

namespace {

// A fixed time in milliseconds; tests add offsets to it so that the order of the records never
// depends on the clock.
const qint64 t0 = 1'700'000'000'000;

// Gives an empty array when the file cannot be opened, as for a missing file or a directory, so an
// empty result does not prove that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failed check leaves just this function: the test is marked as
// failed, but its caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The fixed seed yields the same bytes in every run, so a failure with such a file can be
// repeated.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Returns the permission bits, or -1 when the path cannot be examined, which matches no expected
// mode.
int modeOf(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// The default time is taken anew at each call. Tests that depend on order pass their own time,
// since two calls can fall within the same millisecond.
SBMenuItem textRecord(const QString &title, qint64 ms = QDateTime::currentMSecsSinceEpoch())
{
    SBMenuItem record;
    record.title = title;
    record.copiedDate = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return record;
}

using Prepare = std::function<void(const QString &path)>;

}

// Lets QtTest keep a Prepare in a data column. The macro must stand at global scope, so the
// unnamed namespace is closed above it.
Q_DECLARE_METATYPE(Prepare)

class HistoryStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private slots:
    void init()
    {
        // Each test and each data row gets an empty folder; not even the scrivo folder inside it
        // exists yet.
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("scrivo/Dupelo.sqlite"));
    }

    void newStoreIsPrivateAndComplete()
    {
        HistoryStore store(m_path);
        QVERIFY(!store.load());
        // Folder and file must be closed to other users, whatever the umask of the process would
        // have allowed.
        QCOMPARE(modeOf(QFileInfo(m_path).absolutePath()), 0700);
        QCOMPARE(modeOf(m_path), 0600);
        // No file with the .new suffix may remain beside the finished store.
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".new")));
        RawStore raw(m_path);
        QCOMPARE(raw.integrityProblems(), QStringList());
        qint64 id = 0;
        QVERIFY(!raw.db.pragmaInteger("PRAGMA application_id", &id));
        QCOMPARE(id, qint64(0x53637276));
    }

    void listingRules()
    {
        {
            // Creates the tables and closes the store again, so that RawStore can insert rows that
            // the normal interface would not write.
            HistoryStore store(m_path);
            QVERIFY(!store.load());
            QVERIFY(SBMItem::fetchAll(store).isEmpty());
        }
        ScrivoTable table;
        table.rows = {{ScrivoTableCell{QStringLiteral("a"), 1, 1}}};
        RawStore raw(m_path);
        QVERIFY(raw.insert(QStringLiteral("older"), t0, {}));
        // This row and the next have the same date, so the order of saving has to break the tie:
        // the one saved later is listed first.
        QVERIFY(raw.insert(QStringLiteral("tie, saved first"), t0 + 1000, {}));
        QVERIFY(raw.insert(QStringLiteral("tie, saved second"), t0 + 1000, {}));
        QVERIFY(raw.insert(QStringLiteral(""), t0 + 5000, {}));
        // A row without a title, like the one without a date below, is left out of the listing but
        // must stay in the file. The row with an empty title above is deleted.
        QVERIFY(raw.insert({}, t0 + 6000, {}));
        QVERIFY(raw.insert(QStringLiteral("no date"), {}, {}));
        QVERIFY(raw.insert(table.historyTitle(), t0 + 2000, table.encode()));
        // The JSON breaks off in the middle. The entry must still be listed, but without a table.
        QVERIFY(raw.insert(QStringLiteral("broken table"), t0 + 3000, QByteArray("{\"rows\": [[{\"text\"")));
        // Valid table data, but stored as text and not as bytes. It does not count as a table, so
        // the entry is listed as plain text.
        QVERIFY(raw.insert(QStringLiteral("table JSON as text"), t0 + 4000, QString::fromUtf8(table.encode())));
        QStringList expectedRows = raw.rows();
        // Takes the row with the empty title out of the expectation; the rows with a missing title
        // or date stay in.
        expectedRows.removeIf([](const QString &row) { return row.contains(QLatin1String("|''|")); });

        HistoryStore store(m_path);
        StdoutCapture out;
        const QList<SBMItem> first = SBMItem::fetchAll(store);
        // The second listing comes after any deletion made by the first, and must give the same
        // order and the same identities.
        const QList<SBMItem> second = SBMItem::fetchAll(store);

        const QStringList expected{QStringLiteral("table JSON as text"), QStringLiteral("broken table"),
                                   table.historyTitle(), QStringLiteral("tie, saved second"),
                                   QStringLiteral("tie, saved first"), QStringLiteral("older")};
        QCOMPARE(HistoryTestTools::titlesOf(first), expected);
        QCOMPARE(HistoryTestTools::titlesOf(second), expected);
        for (qsizetype i = 0; i < first.size(); ++i)
            QCOMPARE(first[i].identity, second[i].identity);
        QCOMPARE(first[2].table, std::optional<ScrivoTable>(table));
        QVERIFY(!first[0].table && !first[1].table && !first[3].table);
        QCOMPARE(first[5].copiedDate, QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC));
        // Only the empty title went; nothing else was touched.
        QCOMPARE(raw.rows(), expectedRows);
        QCOMPARE(out.lines(), QStringList());
    }

    void titlesAreStoredVerbatim_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("SQL in the text") << QStringLiteral("x'); DROP TABLE SBMenuItem; --");
        QTest::newRow("scripts and emoji") << QStringLiteral("Grüße 👋 مرحبا 日本語");
        QTest::newRow("decomposed accent kept") << QStringLiteral("e\u0301");
        // The length is given because the text contains a NUL, where a conversion without it would
        // stop after "a". The seven bytes are a, NUL, b, tab, c, carriage return and line feed.
        QTest::newRow("control characters and NUL") << QString::fromUtf8("a\0b\tc\r\n", 7);
        QTest::newRow("only spaces") << QStringLiteral("   ");
        QTest::newRow("two megabytes") << QString(2 * 1024 * 1024, QLatin1Char('z'));
    }

    void titlesAreStoredVerbatim()
    {
        QFETCH(QString, title);
        {
            HistoryStore store(m_path);
            // There is no load() before this: the store opens its file when it is first needed.
            store.insert(textRecord(title));
            QVERIFY(!store.save());
        }
        HistoryStore reopened(m_path);
        const QList<SBMItem> entries = SBMItem::fetchAll(reopened);
        QCOMPARE(entries.size(), 1);
        // The comparison goes by UTF-16 unit, so an accent composed on the way or a text cut at
        // the NUL would fail.
        QVERIFY(entries.first().title == title);
        QCOMPARE(RawStore(m_path).integrityProblems(), QStringList());
    }

    void failedSaveStaysPendingAndIsWrittenOnce()
    {
        // A file where the store's folder must be.
        const QString blocker = QFileInfo(m_path).absolutePath();
        writeAll(blocker, "not a folder");
        HistoryStore store(m_path);
        StdoutCapture out;

        const auto loadError = store.load();
        QVERIFY(loadError);
        QCOMPARE(loadError->code, qint64(HistoryStore::folderUnavailable));
        QVERIFY2(loadError->localizedDescription.contains(blocker), qPrintable(loadError->localizedDescription));

        // The record has not been written yet, so this identity is provisional. It is kept to
        // check below that it still leads to the record after the save.
        const SBMenuItem::Identity first = store.insert(textRecord(QStringLiteral("first"), t0));
        const auto saveError = store.save();
        QVERIFY(saveError);
        // The save tries to open the store again and fails for the same reason, so both errors
        // must read alike.
        QCOMPARE(saveError->localizedDescription, loadError->localizedDescription);
        QVERIFY(store.hasChanges());
        QCOMPARE(HistoryTestTools::titlesOf(SBMItem::fetchAll(store)), QStringList{QStringLiteral("first")});
        // Retried at every use, reported once.
        QCOMPARE(out.lines(), QStringList{QStringLiteral("Unresolved error ") + loadError->localizedDescription});

        // With the blocking file gone, the same store object has to recover at its next save,
        // without being created again.
        QVERIFY(QFile::remove(blocker));
        store.insert(textRecord(QStringLiteral("second"), t0 + 1));
        QVERIFY(!store.save());
        QVERIFY(!store.hasChanges());
        QCOMPARE(RawStore(m_path).titles(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        const QList<SBMItem> listed = SBMItem::fetchAll(store);
        QCOMPARE(HistoryTestTools::titlesOf(listed), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        // The entry listed before the save still names its record.
        QCOMPARE(store.resolvedIdentity(first), listed[1].identity);
        // Once saved, a record has a positive identity.
        QVERIFY(listed[1].identity > 0);
        // There is nothing left to write, so a further save succeeds and must not insert the two
        // records again.
        QVERIFY(!store.save());
        QCOMPARE(RawStore(m_path).titles().size(), 2);
    }

    void unusableFilesAreMovedAside_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("withJournal");

        QTest::newRow("random bytes") << Prepare([](const QString &p) { writeAll(p, randomBytes(8192)); }) << false;
        // 300 records of over 300 characters each spread the store over many pages, so cutting the
        // file in half loses real data. The inner block closes the store before the file is cut.
        QTest::newRow("truncated store") << Prepare([](const QString &p) {
            {
                HistoryStore store(p);
                for (int i = 0; i < 300; ++i)
                    store.insert(textRecord(QString(300, QLatin1Char('t')) + QString::number(i)));
                QVERIFY(!store.save());
            }
            QFile file(p);
            QVERIFY(file.resize(file.size() / 2));
        }) << false;
        // SQLite itself would accept an empty file as a new database; here it still has to be
        // moved aside and reported.
        QTest::newRow("zero bytes") << Prepare([](const QString &p) { writeAll(p, {}); }) << false;
        QTest::newRow("header only") << Prepare([](const QString &p) { writeAll(p, "SQLite format 3"); }) << false;
        QTest::newRow("directory") << Prepare([](const QString &p) {
            QVERIFY(QDir().mkpath(p));
            writeAll(p + QStringLiteral("/keep.txt"), "inside");
        }) << false;
        // A sound SQLite file, but with foreign tables. It must be kept whole, together with its
        // journal, and not be written to.
        QTest::newRow("another program's database with its journal") << Prepare([](const QString &p) {
            RawStore other(p);
            QVERIFY(!other.db.execute("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('theirs');"));
        }) << true;
    }

    void unusableFilesAreMovedAside()
    {
        QFETCH(Prepare, prepare);
        QFETCH(bool, withJournal);
        // The store has not run yet, so the folder must be made here before prepare() can put
        // anything in it.
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        prepare(m_path);
        const bool isDirectory = QFileInfo(m_path).isDir();
        // For the directory row this is empty and not used; the file inside the directory is
        // compared instead.
        const QByteArray original = readAll(m_path);
        const QByteArray journal = randomBytes(512);
        // Written after prepare() has closed its database, so that SQLite does not handle or
        // delete the made-up journal first.
        if (withJournal)
            writeAll(m_path + QStringLiteral("-journal"), journal);

        QString aside;
        {
            HistoryStore store(m_path);
            StdoutCapture out;
            QVERIFY(!store.load());
            const QStringList lines = out.lines();
            QCOMPARE(lines.size(), 1);
            // Captures the original path and the new one; the reason in brackets must be present
            // but may be any text.
            const QRegularExpression said(QStringLiteral("^The history store (.+) could not be used \\(.+\\)\\. It "
                                                         "was moved to (.+) and a new, empty history was started\\.$"));
            const auto match = said.match(lines.first());
            QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
            QCOMPARE(match.captured(1), m_path);
            aside = match.captured(2);

            store.insert(textRecord(QStringLiteral("fresh")));
            QVERIFY(!store.save());
            QCOMPARE(HistoryTestTools::titlesOf(SBMItem::fetchAll(store)), QStringList{QStringLiteral("fresh")});
        }

        QVERIFY(aside.startsWith(m_path + QStringLiteral(".broken-")));
        if (isDirectory)
            QCOMPARE(readAll(aside + QStringLiteral("/keep.txt")), QByteArray("inside"));
        else
            QCOMPARE(readAll(aside), original);
        if (withJournal) {
            QCOMPARE(readAll(aside + QStringLiteral("-journal")), journal);
            // SQLite takes a file of this name for the journal of the database beside it, so one
            // left behind would be applied to the new store.
            QVERIFY(!QFile::exists(m_path + QStringLiteral("-journal")));
        }
        QCOMPARE(modeOf(m_path), 0600);
        QCOMPARE(RawStore(m_path).integrityProblems(), QStringList());

        // The new store is ours: opening it again moves nothing.
        HistoryStore again(m_path);
        StdoutCapture out;
        QCOMPARE(HistoryTestTools::titlesOf(SBMItem::fetchAll(again)), QStringList{QStringLiteral("fresh")});
        QCOMPARE(out.lines(), QStringList());
    }

    void newerFormatIsLeftUnchanged()
    {
        {
            HistoryStore store(m_path);
            store.insert(textRecord(QStringLiteral("kept"), t0));
            QVERIFY(!store.save());
        }
        // Marks the file as written in a later format, though its tables are unchanged and can
        // still be read.
        QVERIFY(!RawStore(m_path).db.execute("PRAGMA user_version = 2"));
        const QByteArray before = readAll(m_path);

        HistoryStore store(m_path);
        // A newer format is no error when loading: reading goes on, and only writing is refused.
        QVERIFY(!store.load());
        QCOMPARE(HistoryTestTools::titlesOf(SBMItem::fetchAll(store)), QStringList{QStringLiteral("kept")});
        store.insert(textRecord(QStringLiteral("new"), t0 + 1));
        const auto error = store.save();
        QVERIFY(error);
        QCOMPARE(error->code, qint64(HistoryStore::newerFormat));
        QVERIFY2(error->localizedDescription.contains(QLatin1String("newer version")),
                 qPrintable(error->localizedDescription));
        // The deletion is refused as well. It must leave the working set alone, so the stored
        // entry and the unsaved one are both still listed.
        QVERIFY(store.deleteAllRecords(HistoryStore::menuItemEntity));
        QVERIFY(store.hasChanges());
        QCOMPARE(HistoryTestTools::titlesOf(SBMItem::fetchAll(store)), (QStringList{QStringLiteral("new"), QStringLiteral("kept")}));
        // Compares the whole file byte by byte, so even a harmless-looking write to its header
        // would fail the test.
        QCOMPARE(readAll(m_path), before);
    }
};

SCRIVO_TEST_MAIN(HistoryStoreTest)
#include "tst_historystore.moc"
