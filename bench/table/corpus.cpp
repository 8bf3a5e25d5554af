// Draws the table recognition corpus: tables of real data (the services
// database, the English month and day names) in several styles and sizes,
// each as NAME.png with the cells it shows in NAME.expected.json.
//
//   scrivo-table-corpus OUTPUT_FOLDER

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

using Rows = QList<QStringList>;

struct Style {
    const char *name;
    bool outerBorder;
    bool horizontalRules;
    bool verticalRules;
    bool zebra;
    bool dark;
};

const Style kStyles[] = {
    {"ruled", true, true, true, false, false},
    {"inner", false, true, true, false, false},
    {"hrules", false, true, false, false, false},
    {"unruled", false, false, false, false, false},
    {"zebra", false, false, false, true, false},
    {"dark-ruled", true, true, true, false, true},
    {"dark-zebra", false, false, false, true, true},
};

QList<QStringList> servicesEntries()
{
    QFile file(QStringLiteral("/etc/services"));
    QList<QStringList> entries;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    static const QRegularExpression entry(QStringLiteral(R"(^([\w.-]+)\s+(\d+)/(\w+)\s*([^#]*?)\s*(?:#\s*(.*))?$)"));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const auto m = entry.match(in.readLine());
        if (m.hasMatch())
            entries.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4).section(QLatin1Char(' '), 0, 0),
                            m.captured(5).trimmed()});
    }
    return entries;
}

QList<Rows> dataSets()
{
    QList<Rows> sets;
    const QList<QStringList> services = servicesEntries();
    if (services.isEmpty())
        std::fprintf(stderr, "scrivo-table-corpus: /etc/services is unreadable; its tables are left out\n");
    // Slices of the services database: name, port, protocol, and in some the first alias.
    for (int start = 0; start + 6 <= services.size() && sets.size() < 6; start += 37) {
        Rows rows{{"Service", "Port", "Protocol"}};
        const bool withAlias = sets.size() % 2 == 1;
        if (withAlias)
            rows[0].append(QStringLiteral("Alias"));
        for (int i = start; i < start + 6; ++i) {
            QStringList row{services[i][0], services[i][1], services[i][2]};
            if (withAlias)
                row.append(services[i][3]);
            rows.append(row);
        }
        sets.append(rows);
    }
    // Services that carry a description: cells of several words.
    Rows described{{"Service", "Port", "Description"}};
    for (const QStringList &s : services) {
        if (!s[4].isEmpty() && s[4].size() <= 28 && described.size() < 7)
            described.append({s[0], s[1], s[4]});
    }
    if (described.size() > 2)
        sets.append(described);

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int half = 0; half < 2; ++half) {
        Rows months{{"Month", "Short", "Days"}};
        for (int m = 1 + 6 * half; m <= 6 + 6 * half; ++m)
            months.append({english.monthName(m, QLocale::LongFormat), english.monthName(m, QLocale::ShortFormat),
                           QString::number(QDate(2023, m, 1).daysInMonth())});
        sets.append(months);
    }
    Rows days{{"Day", "Short", "Number"}};
    for (int d = 1; d <= 7; ++d)
        days.append({english.dayName(d, QLocale::LongFormat), english.dayName(d, QLocale::ShortFormat), QString::number(d)});
    sets.append(days);
    return sets;
}

QImage draw(const Rows &rows, const Style &style, int pixelSize, const QString &family)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int columns = int(rows.first().size());
    const int padding = pixelSize * 3 / 4;
    QFont headerFont = font;
    headerFont.setBold(true);
    const QFontMetrics headerMetrics(headerFont);
    QList<int> widths(columns, 0);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], (r == 0 ? headerMetrics : metrics).horizontalAdvance(rows[r][c]));
    }
    const int rowHeight = metrics.height() + padding;
    const int margin = 20;
    QList<int> xs{margin};
    for (int c = 0; c < columns; ++c)
        xs.append(xs.last() + widths[c] + 2 * padding);
    QList<int> ys{margin};
    for (int r = 0; r < rows.size(); ++r)
        ys.append(ys.last() + rowHeight);

    QImage image(xs.last() + margin, ys.last() + margin, QImage::Format_RGB32);
    const QColor background = style.dark ? QColor(0x1f, 0x1f, 0x24) : QColor(Qt::white);
    const QColor ink = style.dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x1a, 0x1a, 0x1a);
    const QColor rule = style.dark ? QColor(0x5a, 0x5a, 0x66) : QColor(0xaa, 0xaa, 0xaa);
    const QColor band = style.dark ? QColor(0x2c, 0x2c, 0x33) : QColor(0xee, 0xf1, 0xf5);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    for (int r = 0; r < rows.size(); ++r) {
        if (style.zebra && r % 2 == 1)
            painter.fillRect(QRect(xs.first(), ys[r], xs.last() - xs.first(), rowHeight), band);
        for (int c = 0; c < columns; ++c) {
            painter.setFont(r == 0 ? headerFont : font);
            painter.setPen(ink);
            painter.drawText(QRect(xs[c] + padding, ys[r], widths[c] + padding, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             rows[r][c]);
        }
    }
    painter.setPen(rule);
    for (int r = 0; r <= rows.size(); ++r) {
        const bool outer = r == 0 || r == rows.size();
        if (outer ? style.outerBorder : style.horizontalRules)
            painter.drawLine(xs.first(), ys[r], xs.last(), ys[r]);
    }
    for (int c = 0; c <= columns; ++c) {
        const bool outer = c == 0 || c == columns;
        if (outer ? style.outerBorder : style.verticalRules)
            painter.drawLine(xs[c], ys.first(), xs[c], ys.last());
    }
    return image;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: scrivo-table-corpus OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "scrivo-table-corpus: cannot create %s\n", argv[1]);
        return 1;
    }
    const QList<Rows> sets = dataSets();
    const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
    int written = 0;
    for (int s = 0; s < int(sets.size()); ++s) {
        for (int k = 0; k < int(std::size(kStyles)); ++k) {
            // Each data set in every style; sizes and fonts rotate through the combinations.
            const int index = s * int(std::size(kStyles)) + k;
            const int pixelSize = 12 + index % 5;
            const QString &family = families[(index / 5) % 2];
            const Style &style = kStyles[k];
            const QString name = QStringLiteral("%1-%2-%3px").arg(s, 2, 10, QLatin1Char('0')).arg(QLatin1String(style.name)).arg(pixelSize);
            const QImage image = draw(sets[s], style, pixelSize, family);
            QJsonArray rows;
            for (const QStringList &row : sets[s])
                rows.append(QJsonArray::fromStringList(row));
            QFile expected(folder + QLatin1Char('/') + name + QStringLiteral(".expected.json"));
            if (!image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))
                || !expected.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || expected.write(QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}}).toJson(QJsonDocument::Compact)) < 0) {
                std::fprintf(stderr, "scrivo-table-corpus: cannot write %s into %s\n", qPrintable(name), argv[1]);
                return 1;
            }
            ++written;
        }
    }
    std::fprintf(stderr, "scrivo-table-corpus: %d tables in %s\n", written, argv[1]);
    return 0;
}
