/*
 * Exercises UserDefaults against a real JSON file in a temporary folder, where an entry is an
 * object that names its type, such as {"integer":7}. Tests either save through one instance and
 * read back through a second one on the same path, so that the value must have gone through the
 * file, or put raw bytes on disk first and look at what the store makes of them. The folder is
 * shared by the whole class and emptied after each test, so no test builds on another's file. The
 * last test reads from several threads while the main thread saves.
 */
#include "Platform/Defaults/UserDefaults.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The scrivo subfolder is not made here, so a test that saves without calling writeFile first
    // also relies on the store creating it.
    QString path() const { return m_dir.filePath(QStringLiteral("scrivo/defaults.json")); }

    // A file that cannot be opened reads as empty, which still fails the comparisons below because
    // the expected bytes are never empty.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file is closed when this returns, so the bytes are on disk before a test constructs its
    // UserDefaults. A failed QVERIFY marks the test as failed but returns from this helper alone.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    // Qt Test runs this after each test function and after each data row. Removing the tree also
    // removes the root that m_dir points to, so it is made again for the next test.
    void cleanup()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void typesStayDistinctAcrossASave()
    {
        // The 250 milliseconds are there on purpose: a date saved in whole seconds would come back
        // unequal.
        const QDateTime date = QDateTime::fromString(QStringLiteral("2026-12-24T10:30:00.250Z"), Qt::ISODateWithMs);
        {
            // The inner scope destroys the writing instance before the file is read again.
            UserDefaults defaults(path());
            QVERIFY(defaults.set(QStringLiteral("b"), UserDefaults::Value(false)));
            QVERIFY(defaults.set(QStringLiteral("i"), UserDefaults::Value(qint64(0))));
            // This is 2^53 + 1, the first whole number a double cannot hold. If the number passed
            // through a double on its way to or from JSON, it would come back as 9007199254740992.
            QVERIFY(defaults.set(QStringLiteral("big"), UserDefaults::Value(qint64(9007199254740993LL))));
            // A whole-numbered real, to be told apart from an integer and from the string "20"
            // stored next.
            QVERIFY(defaults.set(QStringLiteral("r"), UserDefaults::Value(20.0)));
            QVERIFY(defaults.set(QStringLiteral("s"), UserDefaults::Value(QStringLiteral("20"))));
            QVERIFY(defaults.set(QStringLiteral("d"), UserDefaults::Value(date)));
        }
        UserDefaults reread(path());
        // std::get throws when the variant holds another type, so these lines check the type as
        // well as the value.
        QCOMPARE(std::get<bool>(reread.value(QStringLiteral("b"))), false);
        QCOMPARE(std::get<qint64>(reread.value(QStringLiteral("i"))), qint64(0));
        QCOMPARE(std::get<qint64>(reread.value(QStringLiteral("big"))), qint64(9007199254740993LL));
        QCOMPARE(std::get<double>(reread.value(QStringLiteral("r"))), 20.0);
        QCOMPARE(std::get<QString>(reread.value(QStringLiteral("s"))), QStringLiteral("20"));
        QCOMPARE(std::get<QDateTime>(reread.value(QStringLiteral("d"))), date);
        QVERIFY(!reread.contains(QStringLiteral("absent")));

        QVERIFY(reread.remove(QStringLiteral("b")));
        // A new instance reads the file again, which shows that the removal was saved and not just
        // made in memory.
        QVERIFY(!UserDefaults(path()).contains(QStringLiteral("b")));
    }

    void platformConversions_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<QString>("asString");
        // Tells a key that has no string form from one whose string is empty.
        QTest::addColumn<bool>("hasString");
        QTest::addColumn<qint64>("asInteger");
        QTest::newRow("bool true") << QByteArray(R"({"bool":true})") << true << QString() << false << qint64(1);
        QTest::newRow("integer 0") << QByteArray(R"({"integer":0})") << false << QStringLiteral("0") << true << qint64(0);
        QTest::newRow("integer 7") << QByteArray(R"({"integer":7})") << true << QStringLiteral("7") << true << qint64(7);
        // The fraction is cut off towards zero: -2.7 becomes -2, where rounding down would give
        // -3.
        QTest::newRow("real -2.7") << QByteArray(R"({"real":-2.7})") << true << QStringLiteral("-2.7") << true << qint64(-2);
        QTest::newRow("string YES") << QByteArray(R"({"string":"YES"})") << true << QStringLiteral("YES") << true << qint64(0);
        QTest::newRow("string no") << QByteArray(R"({"string":"no"})") << false << QStringLiteral("no") << true << qint64(0);
        // The integer skips the leading space and reads digits up to the first letter, giving 12.
        // The same text is still false as a bool, and the string keeps its space.
        QTest::newRow("string 12abc") << QByteArray(R"({"string":" 12abc"})") << false << QStringLiteral(" 12abc") << true << qint64(12);
        QTest::newRow("unknown type") << QByteArray(R"({"colour":"red"})") << false << QString() << false << qint64(0);
        // A fraction under the integer tag is not cut to 2. The entry reads as if nothing were
        // stored, like the unknown type above.
        QTest::newRow("integer with fraction") << QByteArray(R"({"integer":2.5})") << false << QString() << false << qint64(0);
    }

    void platformConversions()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, asBool);
        QFETCH(QString, asString);
        QFETCH(bool, hasString);
        QFETCH(qint64, asInteger);
        // Wraps the row's entry under one key, so the first row becomes {"k":{"bool":true}}.
        writeFile("{\"k\":" + stored + "}");
        UserDefaults defaults(path());
        QCOMPARE(defaults.boolForKey(QStringLiteral("k")), asBool);
        QCOMPARE(defaults.integerForKey(QStringLiteral("k")), asInteger);
        const auto s = defaults.stringForKey(QStringLiteral("k"));
        QCOMPARE(s.has_value(), hasString);
        if (hasString)
            QCOMPARE(*s, asString);
    }

    void brokenFileIsKeptAsideByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated") << QByteArray(R"({"CaptureSoundKey": {"bool": fal)");
        // Valid JSON, but the top level must be an object to hold keys.
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end. It counts 3 raw bytes, 8 characters of text and the literal's closing zero.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    }

    void brokenFileIsKeptAsideByteForByte()
    {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        UserDefaults defaults(path());
        QVERIFY(!defaults.contains(QStringLiteral("CaptureSoundKey")));

        const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                      .entryList({QStringLiteral("defaults.json.broken-*")}, QDir::Files);
        // Opening the store has already moved the file aside, before any write, and made exactly
        // one copy.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first()), bytes);

        // The next write starts a fresh file and leaves the kept one alone.
        QVERIFY(defaults.setBool(QStringLiteral("CaptureSoundKey"), false));
        QCOMPARE(UserDefaults(path()).boolForKey(QStringLiteral("CaptureSoundKey")), false);
        QCOMPARE(readAll(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first()), bytes);
    }

    void writeFailureIsReportedAndKeepsTheValueInMemory()
    {
        // A file where the folder must be: the folder cannot be made, even as root.
        QFile blocker(m_dir.filePath(QStringLiteral("scrivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults(path());
        // The setter returns false because nothing reached the disk, yet the new value stays
        // readable from this instance.
        QVERIFY(!defaults.setInteger(QStringLiteral("CopyHistoryCountKey"), 3));
        QCOMPARE(std::get<qint64>(defaults.value(QStringLiteral("CopyHistoryCountKey"))), qint64(3));
    }

    void concurrentReadsDuringWrites()
    {
        UserDefaults defaults(path());
        // Stored before the readers start, so a read that finds no integer is an error and not
        // just an early one.
        defaults.setInteger(QStringLiteral("n"), 0);
        std::atomic<bool> stop = false;
        std::atomic<int> badReads = 0;
        std::vector<QThread *> readers;
        for (int t = 0; t < 4; ++t) {
            // The lambda holds references to locals of this function, so the threads have to end
            // before it returns. Bad reads are counted here and checked on the main thread once
            // the readers are done.
            readers.push_back(QThread::create([&] {
                while (!stop) {
                    const auto v = defaults.value(QStringLiteral("n"));
                    if (!std::holds_alternative<qint64>(v))
                        ++badReads;
                }
            }));
            readers.back()->start();
        }
        for (int i = 1; i <= 200; ++i)
            defaults.setInteger(QStringLiteral("n"), i);
        stop = true;
        for (QThread *t : readers) {
            // A QThread must have finished before it is deleted, and stop is set beforehand so
            // that the loops can end.
            t->wait();
            delete t;
        }
        QCOMPARE(badReads.load(), 0);
        QCOMPARE(std::get<qint64>(UserDefaults(path()).value(QStringLiteral("n"))), qint64(200));
        // Atomic saves leave no temporary files behind.
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files), QStringList{"defaults.json"});
    }
};

SCRIVO_TEST_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
