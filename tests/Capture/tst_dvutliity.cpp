/*
 * Checks a colour parser, a fixed list of tints and a version string. The parser runs once per row
 * of a data table, the tints are compared with literals, and the version is compared with the
 * project line of CMakeLists.txt, read at run time.
 */
#include "Capture/DVUtliity.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class DVUtliityTest : public QObject
{
    Q_OBJECT

private slots:
    void colorFromHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("expected");
        const QColor black = QColor::fromRgb(0, 0, 0, 255);

        QTest::newRow("with #") << "#FF0000" << QColor::fromRgb(255, 0, 0, 255);
        QTest::newRow("without #") << "FF0000" << QColor::fromRgb(255, 0, 0, 255);
        QTest::newRow("lower case") << "#2c7d7d" << QColor::fromRgb(0x2C, 0x7D, 0x7D, 255);
        // Eight digits are read as alpha, red, green, blue: 80 gives alpha 128, then FF, 00 and
        // 00.
        QTest::newRow("alpha first") << "80FF0000" << QColor::fromRgb(255, 0, 0, 128);
        QTest::newRow("alpha first with #") << "#4000FF00" << QColor::fromRgb(0, 255, 0, 64);
        QTest::newRow("white space around") << "  #00FF00 \n" << QColor::fromRgb(0, 255, 0, 255);
        // Unusable input gives opaque black, not an invalid colour. The three-digit short form
        // counts as unusable, so #FFF does not become white.
        QTest::newRow("three digits") << "#FFF" << black;
        QTest::newRow("empty") << "" << black;
        QTest::newRow("# alone") << "#" << black;
        QTest::newRow("no digits at all") << "zzzzzz" << black;
    }
    void colorFromHex()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, expected);
        QCOMPARE(DVUtliity::colorFromHex(hex), expected);
    }

    void historyTints()
    {
        QStringList names;
        for (const QColor &color : DVUtliity::historyTintColors()) {
            // name() leaves out the alpha, so opacity needs its own check.
            QCOMPARE(color.alpha(), 255);
            names.append(color.name().toUpper());
        }
        // Comparing whole lists fixes the order and number of the tints too.
        QCOMPARE(names, QStringList({"#208BC1", "#833FA4", "#276F8C", "#2C7D7D", "#2D9851", "#309E9E", "#B0942F",
                                     "#8A9E30", "#922426"}));
    }

    void appVersionIsTheProjectVersion()
    {
        QFile cmake(TestEnvironment::sourcePath(QStringLiteral("CMakeLists.txt")));
        QVERIFY(cmake.open(QIODevice::ReadOnly));
        const auto match = QRegularExpression(QStringLiteral(R"(project\(\s*Scrivo\s+VERSION\s+([0-9.]+))"))
                               .match(QString::fromUtf8(cmake.readAll()));
        QVERIFY(match.hasMatch());
        QCOMPARE(DVUtliity::appVersion(), std::optional<QString>(match.captured(1)));
    }
};

SCRIVO_TEST_MAIN(DVUtliityTest)
#include "tst_dvutliity.moc"
