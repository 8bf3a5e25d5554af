#include "TestEnvironment.h"

#include "Platform/Vision/RulingLineDetector.h"

#include <QtTest>

#include <QPainter>

namespace {
constexpr int kPage = 0xfd;

// Rows of text in Liberation Serif on shaded rows, the first bold on a darker
// band, with a rule under it or none.
QImage drawRows(const QList<QStringList> &rows, int pixelSize, bool headerRule)
{
    const int rowHeight = pixelSize + 8;
    QImage image(420, 40 + int(rows.size()) * rowHeight, QImage::Format_Grayscale8);
    image.fill(kPage);
    QPainter painter(&image);
    for (int r = 0; r < rows.size(); ++r) {
        if (r == 0 || r % 2 == 1)
            painter.fillRect(QRect(20, 20 + r * rowHeight, 380, rowHeight), QColor::fromRgb(r == 0 ? 0xe5e5e5 : 0xf3f3f3));
    }
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(pixelSize);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    int y = 20;
    for (int r = 0; r < rows.size(); ++r) {
        font.setBold(r == 0);
        painter.setFont(font);
        int x = 20;
        for (const QString &cell : rows[r]) {
            painter.drawText(QRect(x, y, 120, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, cell);
            x += 120;
        }
        y += rowHeight;
        if (r == 0 && headerRule) {
            painter.setPen(QColor(0xb0, 0xb0, 0xb0));
            painter.drawLine(20, y, 380, y);
            painter.setPen(QColor(0x20, 0x20, 0x20));
        }
    }
    return image;
}

const QList<QStringList> kArrivals{{"Flight", "Destination", "Status"},
                                   {"LX 1322", "Bogotá", "Cancelled"},
                                   {"FR 8265", "Reykjavík", "Gate closed"},
                                   {"U2 4413", "Düsseldorf", "On time"},
                                   {"TP 1027", "Köln", "On time"}};
}

class RulingLineDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    // On a shaded header, the baseline serifs of a bold word join into one
    // long run; beside the width of the table's text it is no rule. A rule
    // under the header is.
    void ruleAgainstTheText_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("headerRule");
        for (int px : {12, 13, 14, 16}) {
            QTest::addRow("%d px, no rule", px) << px << false;
            QTest::addRow("%d px, header rule", px) << px << true;
        }
    }
    void ruleAgainstTheText()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, headerRule);
        const RulingLineDetector detector(drawRows(kArrivals, pixelSize, headerRule), kPage);
        const RulingLineDetector::Lines lines = detector.detect();
        QCOMPARE(lines.horizontal.size(), headerRule ? 1 : 0);
        QVERIFY(lines.vertical.isEmpty());
    }
};

SCRIVO_TEST_MAIN(RulingLineDetectorTest)
#include "tst_rulinglinedetector.moc"
