/*
 * Checks which web links extractURLs finds in a text, in what order, and where each one ends. Qt
 * Test calls the data function first, then runs the test function once per row, so a new case
 * needs only a new row. The two functions share the columns text and links, whose names and types
 * must match on both sides.
 */
#include "URL+extension.h"

#include "TestEnvironment.h"

#include <QtTest>

class URLExtensionTest : public QObject
{
    Q_OBJECT

private slots:
    void extractsWebLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");

        QTest::newRow("two links, comma between") << QStringLiteral("See https://a.example/x, http://b.example now")
                                                  << QStringList{"https://a.example/x", "http://b.example"};
        QTest::newRow("capitalised scheme") << QStringLiteral("HTTPS://a.example Http://b.example") << QStringList{};
        QTest::newRow("other schemes") << QStringLiteral("file:///etc/passwd javascript:alert(1) ftp://c.example")
                                       << QStringList{};
        QTest::newRow("scheme alone") << QStringLiteral("http:// and https://") << QStringList{};
        // The link starts after the bracket and stops at the #, so "#top)" is dropped whole.
        QTest::newRow("query kept, fragment and brackets not")
            << QStringLiteral("(https://a.example/p?q=1&r=2#top)") << QStringList{"https://a.example/p?q=1&r=2"};
        QTest::newRow("line feed ends a link") << QStringLiteral("https://a.example/x\ny")
                                               << QStringList{"https://a.example/x"};
        QTest::newRow("duplicates kept in order")
            << QStringLiteral("http://b.example https://a.example http://b.example")
            << QStringList{"http://b.example", "https://a.example", "http://b.example"};
        QTest::newRow("unicode letters") << QStringLiteral("https://bücher.example/straße_1")
                                         << QStringList{"https://bücher.example/straße_1"};
        // The accent is its own code point after the e, and the link must come back in that same
        // decomposed form.
        QTest::newRow("combining mark") << QStringLiteral("https://cafe\u0301.example/x")
                                        << QStringList{QStringLiteral("https://cafe\u0301.example/x")};
        // Each of these letters takes two UTF-16 code units in a QString, which must be read
        // together as one letter.
        QTest::newRow("letters beyond the basic plane")
            << QStringLiteral("https://\U0001D400\U0001D401.example")
            << QStringList{QStringLiteral("https://\U0001D400\U0001D401.example")};
        QTest::newRow("symbols end the host") << QStringLiteral("https://a.example+b")
                                              << QStringList{"https://a.example"};
    }

    void extractsWebLinks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        // Whole lists are compared, so a missing, extra or reordered link fails the row.
        QCOMPARE(extractURLs(text), links);
    }
};

SCRIVO_TEST_MAIN(URLExtensionTest)
#include "tst_urlextension.moc"
