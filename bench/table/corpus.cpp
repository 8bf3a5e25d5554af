// Draws the table recognition corpus in two halves, FOLDER/tune and
// FOLDER/report, from different draws of the same generator: tables of real
// data (countries with their codes and capitals, chemical elements, units,
// departure boards, file listings) in six styles, light and dark, in
// proportional and monospaced fonts at 12 to 16 px, 5 to 12 rows; and regions
// that hold no table: noise, textures and photographs drawn by ImageMagick,
// prose and code. Each image is NAME.png with NAME.expected.json beside it:
//
//   {"kind":"table","style":"grid","theme":"dark","font":"DejaVu Sans Mono","px":13,"rows":[[...]]}
//   {"kind":"noise","rows":null}
//
//   scrivo-table-corpus FOLDER [TABLES_PER_STYLE]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

using Rows = QList<QStringList>;

// A small generator of our own, so that the corpus is the same wherever it is drawn.
struct Random {
    // This one number is the whole generator: it fully decides the draws that follow, and a copy
    // of the struct would repeat the same sequence from there. Hence drawHalf passes it on by
    // reference.
    quint64 state;
    quint64 next()
    {
        // The step added is odd, so the state runs through all 2^64 values before it repeats,
        // starting from any seed. The sum and products wrap around, which is well defined for
        // unsigned numbers. The shifts and multiplications below mix the result only, not the
        // stored state.
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(5, 12) takes the remainder by 8 and gives 5 + 0..7. high must
    // not be below low, as range(0, -1) would divide by zero. One call uses up one draw whatever
    // its bounds, so changing a bound leaves later draws in step.
    int range(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    // For 70 percent the draws 0..69 of 0..99 count as a hit; 0 never hits and 100 always does.
    bool chance(int percent) { return range(0, 99) < percent; }
    // Returns a reference into the list, which must hold at least one element and outlive the use
    // of the result.
    template<typename T>
    const T &pick(const QList<T> &list) { return list[range(0, int(list.size()) - 1)]; }
};

// One subject to cut tables from. The header, each row and numeric share one column order and must
// have equal lengths, because drawHalf picks column numbers from the header and uses them to index
// the other two.
struct Dataset {
    QStringList header;
    Rows rows;
    QList<bool> numeric;   // right-aligned columns
};

// Builds the sets anew at each call. drawHalf picks a set and a first row by number, so adding,
// removing or reordering sets or rows changes which data a given seed shows.
QList<Dataset> datasets()
{
    // Lines are rows and bars separate the cells, so a cell can hold neither. Skipping empty parts
    // drops the piece after the final newline; cells are split without it, so that an empty cell
    // would keep its place and the columns after it would not shift.
    auto rows = [](const char *text) {
        Rows result;
        for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result.append(line.split(QLatin1Char('|')));
        return result;
    };
    QList<Dataset> sets;
    // The numeric codes are text, which keeps the leading zeros of 040 or 056 both in the image
    // and in the expected rows.
    sets.append({{"Country", "Alpha-2", "Alpha-3", "Numeric", "Capital"},
                 rows("Åland Islands|AX|ALA|248|Mariehamn\nAustria|AT|AUT|040|Vienna\nBelgium|BE|BEL|056|Brussels\n"
                      "Brazil|BR|BRA|076|Brasília\nCameroon|CM|CMR|120|Yaoundé\nColombia|CO|COL|170|Bogotá\n"
                      "Curaçao|CW|CUW|531|Willemstad\nCzechia|CZ|CZE|203|Prague\nDenmark|DK|DNK|208|Copenhagen\n"
                      "Faroe Islands|FO|FRO|234|Tórshavn\nFinland|FI|FIN|246|Helsinki\nFrance|FR|FRA|250|Paris\n"
                      "Germany|DE|DEU|276|Berlin\nIceland|IS|ISL|352|Reykjavík\nNorway|NO|NOR|578|Oslo\n"
                      "Paraguay|PY|PRY|600|Asunción\nPeru|PE|PER|604|Lima\nPoland|PL|POL|616|Warsaw\n"
                      "Portugal|PT|PRT|620|Lisbon\nRéunion|RE|REU|638|Saint-Denis\nRomania|RO|ROU|642|Bucharest\n"
                      "Saint Barthélemy|BL|BLM|652|Gustavia\nSão Tomé and Príncipe|ST|STP|678|São Tomé\n"
                      "Solomon Islands|SB|SLB|090|Honiara\nSomalia|SO|SOM|706|Mogadishu\nSpain|ES|ESP|724|Madrid\n"
                      "Sweden|SE|SWE|752|Stockholm\nSwitzerland|CH|CHE|756|Bern\nTogo|TG|TGO|768|Lomé\n"
                      "Türkiye|TR|TUR|792|Ankara\nCocos Islands|CC|CCK|166|West Island\n"
                      "British Indian Ocean Territory|IO|IOT|086|Diego Garcia\nIraq|IQ|IRQ|368|Baghdad\n"
                      "Italy|IT|ITA|380|Rome\nIreland|IE|IRL|372|Dublin\nOman|OM|OMN|512|Muscat\n"
                      "Luxembourg|LU|LUX|442|Luxembourg\nLiechtenstein|LI|LIE|438|Vaduz\nMalta|MT|MLT|470|Valletta\n"
                      "Monaco|MC|MCO|492|Monaco\nMauritania|MR|MRT|478|Nouakchott\nComoros|KM|COM|174|Moroni\n"
                      "Maldives|MV|MDV|462|Malé\nCabo Verde|CV|CPV|132|Praia\nEcuador|EC|ECU|218|Quito\n"
                      "Costa Rica|CR|CRI|188|San José\nEl Salvador|SV|SLV|222|San Salvador\n"
                      "Equatorial Guinea|GQ|GNQ|226|Malabo\nGreenland|GL|GRL|304|Nuuk\nBenin|BJ|BEN|204|Porto-Novo\n"
                      "Burkina Faso|BF|BFA|854|Ouagadougou\nViet Nam|VN|VNM|704|Hanoi\nMoldova|MD|MDA|498|Chișinău\n"),
                 {false, false, false, true, false}});
    // Right alignment lines up the last digits, not the decimal points: 1.008 and 4.0026 end at
    // the same x. Some elements are left out (42 is followed by 44), so a row's position is not
    // its number.
    sets.append({{"No.", "Symbol", "Element", "Atomic mass"},
                 rows("1|H|Hydrogen|1.008\n2|He|Helium|4.0026\n3|Li|Lithium|6.94\n4|Be|Beryllium|9.0122\n5|B|Boron|10.81\n"
                      "6|C|Carbon|12.011\n7|N|Nitrogen|14.007\n8|O|Oxygen|15.999\n9|F|Fluorine|18.998\n10|Ne|Neon|20.180\n"
                      "11|Na|Sodium|22.990\n12|Mg|Magnesium|24.305\n13|Al|Aluminium|26.982\n14|Si|Silicon|28.085\n"
                      "15|P|Phosphorus|30.974\n16|S|Sulfur|32.06\n17|Cl|Chlorine|35.45\n18|Ar|Argon|39.948\n"
                      "19|K|Potassium|39.098\n20|Ca|Calcium|40.078\n21|Sc|Scandium|44.956\n22|Ti|Titanium|47.867\n"
                      "23|V|Vanadium|50.942\n24|Cr|Chromium|51.996\n25|Mn|Manganese|54.938\n26|Fe|Iron|55.845\n"
                      "27|Co|Cobalt|58.933\n28|Ni|Nickel|58.693\n29|Cu|Copper|63.546\n30|Zn|Zinc|65.38\n"
                      "31|Ga|Gallium|69.723\n32|Ge|Germanium|72.630\n33|As|Arsenic|74.922\n34|Se|Selenium|78.971\n"
                      "35|Br|Bromine|79.904\n36|Kr|Krypton|83.798\n37|Rb|Rubidium|85.468\n38|Sr|Strontium|87.62\n"
                      "39|Y|Yttrium|88.906\n40|Zr|Zirconium|91.224\n41|Nb|Niobium|92.906\n42|Mo|Molybdenum|95.95\n"
                      "44|Ru|Ruthenium|101.07\n45|Rh|Rhodium|102.91\n46|Pd|Palladium|106.42\n47|Ag|Silver|107.87\n"
                      "48|Cd|Cadmium|112.41\n49|In|Indium|114.82\n50|Sn|Tin|118.71\n51|Sb|Antimony|121.76\n"
                      "52|Te|Tellurium|127.60\n53|I|Iodine|126.90\n54|Xe|Xenon|131.29\n55|Cs|Caesium|132.91\n"
                      "56|Ba|Barium|137.33\n57|La|Lanthanum|138.91\n58|Ce|Cerium|140.12\n60|Nd|Neodymium|144.24\n"
                      "62|Sm|Samarium|150.36\n63|Eu|Europium|151.96\n64|Gd|Gadolinium|157.25\n66|Dy|Dysprosium|162.50\n"
                      "68|Er|Erbium|167.26\n70|Yb|Ytterbium|173.05\n74|W|Tungsten|183.84\n76|Os|Osmium|190.23\n"
                      "78|Pt|Platinum|195.08\n79|Au|Gold|196.97\n80|Hg|Mercury|200.59\n82|Pb|Lead|207.2\n"
                      "92|U|Uranium|238.03\n"),
                 {true, false, false, true}});
    // The factors mix plain integers with exponent notation, from 1 to 1048576 and 3.6e6, so the
    // widths within this right-aligned column differ a lot.
    sets.append({{"Unit", "Symbol", "Quantity", "Factor"},
                 rows("kilohertz|kHz|frequency|1e3\nmegahertz|MHz|frequency|1e6\ngigahertz|GHz|frequency|1e9\n"
                      "milliampere|mA|current|1e-3\nkilowatt-hour|kWh|energy|3.6e6\nmebibyte|MiB|data|1048576\n"
                      "kibibyte|KiB|data|1024\ngigabyte|GB|data|1e9\nmegapascal|MPa|pressure|1e6\n"
                      "kilopascal|kPa|pressure|1e3\nmillilitre|mL|volume|1e-3\nmillisecond|ms|time|1e-3\n"
                      "nanometre|nm|length|1e-9\nkilonewton|kN|force|1e3\nmilligram|mg|mass|1e-6\nkilogram|kg|mass|1\n"
                      "terawatt|TW|power|1e12\nmillivolt|mV|voltage|1e-3\npicofarad|pF|capacitance|1e-12\n"
                      "kilojoule|kJ|energy|1e3\nbecquerel|Bq|activity|1\ngray|Gy|absorbed dose|1\nsievert|Sv|dose|1\n"
                      "lumen|lm|luminous flux|1\nlux|lx|illuminance|1\ncandela|cd|luminous intensity|1\n"
                      "microsecond|µs|time|1e-6\nmegawatt|MW|power|1e6\nkilobyte|kB|data|1e3\nmillibar|mbar|pressure|100\n"),
                 {false, false, false, true}});
    // Many cells here hold spaces of their own, as in "LH 1234", "Gate closed" or "Palma de
    // Mallorca", so a gap between words does not mean a new column. All columns are left-aligned,
    // the times too.
    sets.append({{"Flight", "Destination", "Gate", "Time", "Status"},
                 rows("LH 1234|Málaga|B12|06:15|Departed\nSK 4071|Zürich|A3|06:40|Boarding\nAF 1648|Kraków|C27|07:05|On time\n"
                      "KL 1895|Genève|D4|07:20|Delayed\nIB 3142|Montréal|E19|07:45|On time\nLX 1322|São Paulo|G8|08:10|Cancelled\n"
                      "FR 8265|Bogotá|B5|08:25|Gate closed\nU2 4413|Reykjavík|A11|08:50|On time\nW6 2291|Düsseldorf|C2|09:15|Boarding\n"
                      "TP 1027|Köln|D17|09:30|On time\nAY 1421|München|E6|09:55|Delayed\nDY 1302|Göteborg|B21|10:20|On time\n"
                      "OS 243|Tromsø|A7|10:35|On time\nLO 282|Århus|C14|11:00|Boarding\nSN 2587|Palma de Mallorca|D9|11:25|On time\n"
                      "EW 9512|Sevilla|G2|11:40|Delayed\nVY 7823|A Coruña|B16|12:05|On time\nIB 3870|Córdoba|E3|12:30|Cancelled\n"
                      "LO 3915|Gdańsk|A9|12:55|On time\nLO 3961|Poznań|C8|13:10|Boarding\nW6 1745|Wrocław|D22|13:35|On time\n"
                      "SK 1323|Ålesund|B3|14:00|Delayed\nDY 4461|Jönköping|A15|14:25|On time\nSK 2034|Luleå|E11|14:50|On time\n"
                      "TP 1351|Brasília|G5|15:15|Gate closed\nKL 0733|Curaçao|D1|15:40|On time\nAF 7702|Nîmes|C19|16:05|Delayed\n"
                      "U2 5321|Besançon|B8|16:30|On time\nFR 2154|Łódź|A2|16:55|Boarding\nSK 1470|Växjö|E14|17:20|On time\n"
                      "DY 4127|Umeå|C5|17:45|On time\nAM 0012|Cancún|G11|18:10|Delayed\nIB 6501|Asunción|D6|18:35|On time\n"),
                 {false, false, false, false, false}});
    // The sizes are right-aligned although they end in a unit, so it is the units that line up at
    // the right edge and the digits that do not.
    sets.append({{"Name", "Size", "Modified", "Kind"},
                 rows("README.md|4 KB|2024-03-07|Markdown\nMakefile|1 KB|2023-11-28|Makefile\nsetup.cfg|812 bytes|2024-01-15|Config\n"
                      "IMG_4032.JPG|3.4 MB|2023-08-19|JPEG image\nnotes.txt|2 KB|2024-02-02|Plain text\n"
                      "Budget 2024.xlsx|48 KB|2024-01-30|Spreadsheet\nlogo@2x.png|96 KB|2023-12-11|PNG image\n"
                      "main.cpp|18 KB|2024-03-01|C++ source\nCMakeLists.txt|3 KB|2024-02-27|Plain text\n"
                      "id_ed25519.pub|99 bytes|2022-06-04|Public key\nLICENSE|35 KB|2021-09-13|Plain text\n"
                      "package.json|2 KB|2024-03-05|JSON\nDockerfile|1 KB|2023-10-22|Dockerfile\nindex.html|7 KB|2024-02-18|HTML\n"
                      "styles.css|11 KB|2024-02-18|CSS\nphoto-0815.jpeg|2.7 MB|2023-07-30|JPEG image\n"
                      "invoice_0042.pdf|211 KB|2024-01-09|PDF document\nQ3 Summary.docx|64 KB|2023-10-03|Document\n"
                      "backup.tar.gz|1.9 GB|2024-03-06|Archive\ndata.csv|740 KB|2024-02-29|CSV\nfont.woff2|58 KB|2023-05-17|Font\n"
                      "archive.zip|12.5 MB|2023-12-24|Archive\nRésumé.pdf|156 KB|2024-02-12|PDF document\n"
                      "Übersicht.ods|27 KB|2024-01-22|Spreadsheet\n"),
                 {false, true, false, false}});
    return sets;
}

// What separates the cells: grid draws all lines with the outer frame, inner the same without the
// frame, header one line below the header, hrules the lines between rows, zebra coloured bands,
// unruled nothing but space.
enum class Style { grid, inner, header, hrules, zebra, unruled };
// The strings become part of the file names and the "style" value in the JSON. drawHalf goes
// through this list in order with one running generator, so a new style put before others changes
// the numbers and the draws of all tables after it.
const QList<QPair<Style, const char *>> kStyles = {
    {Style::grid, "grid"},     {Style::inner, "inner"}, {Style::header, "header"},
    {Style::hrules, "hrules"}, {Style::zebra, "zebra"}, {Style::unruled, "unruled"},
};

// main checks that each family of both lists is installed before anything is drawn, so a family
// added here becomes a requirement for running the program.
const QStringList kProportional{"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif", "Nimbus Sans"};
const QStringList kMonospaced{"DejaVu Sans Mono", "Liberation Mono", "Nimbus Mono PS"};

// Ink is the text, rule the lines, band the fill of alternate rows in the zebra style; the other
// styles leave band unused.
struct Theme {
    QColor background, ink, rule, band;
};
// The bands are slightly darker than the background here, in places by as little as 10 levels of
// 255 (#ffffff against #f5f5f5).
const QList<Theme> kLight{{"#ffffff", "#1a1a1a", "#b0b0b0", "#f0f2f5"},
                          {"#ffffff", "#000000", "#d0d0d0", "#f5f5f5"},
                          {"#fafafa", "#333333", "#c8c8c8", "#eaeef3"},
                          {"#fdfdf8", "#202124", "#9e9e9e", "#f1f3f4"}};
// In the dark themes the bands are lighter than the background instead, as #2a2a2a on #1e1e1e.
// drawTable relies on this direction when it derives the header's band.
const QList<Theme> kDark{{"#1e1e1e", "#d4d4d4", "#5a5a5a", "#2a2a2a"},
                         {"#282a36", "#f8f8f2", "#6272a4", "#343746"},
                         {"#202124", "#e8eaed", "#5f6368", "#2d2e31"},
                         {"#1f1f24", "#e0e0e0", "#5a5a66", "#2c2c33"}};

// All that drawHalf draws at random about one table's appearance, apart from its data. The
// paddings apply on both sides of a cell, and the margin on all four sides of the table, in
// pixels.
struct Look {
    Style style;
    bool dark;
    Theme theme;
    QString family;
    int pixelSize;
    bool boldHeader;
    int padX;
    int padY;
    int margin;
};

// Measures the columns, lays out the cell boundaries, then paints bands, text and rules in that
// order. The first row is the header. The rows are already cut down to the chosen columns; the
// column numbers are needed just to find each one's alignment in the set.
QImage drawTable(const Dataset &set, const Rows &rows, const QList<int> &columns, const Look &look)
{
    QFont font(look.family);
    // A size in pixels, not points, keeps the text height independent of the screen's resolution
    // setting.
    font.setPixelSize(look.pixelSize);
    QFont headerFont = font;
    headerFont.setBold(look.boldHeader);
    // The header is measured with its own font, since bold text is usually wider and a column must
    // fit it as painted.
    const QFontMetrics metrics(font), headerMetrics(headerFont);
    QList<int> widths(columns.size(), 0);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], (r == 0 ? headerMetrics : metrics).horizontalAdvance(rows[r][c]));
    }
    // The header row gets the same height as the others, taken from the regular font.
    const int rowHeight = metrics.height() + 2 * look.padY;
    // Boundaries, one more than there are columns, so column c lies between xs[c] and xs[c + 1].
    // With margin 10, padding 8 and widths 40 and 60 they are 10, 66 and 142.
    QList<int> xs{look.margin};
    for (int w : widths)
        xs.append(xs.last() + w + 2 * look.padX);
    // Likewise one boundary more than rows: ys[r] is the top of row r and the last is the bottom
    // edge of the table.
    QList<int> ys{look.margin};
    for (int r = 0; r < rows.size(); ++r)
        ys.append(ys.last() + rowHeight);

    QImage image(xs.last() + look.margin, ys.last() + look.margin, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the fill has to come before any painting.
    image.fill(look.theme.background);
    QPainter painter(&image);
    const int left = xs.first(), right = xs.last(), top = ys.first(), bottom = ys.last();
    // Bands go down before the text, which they would otherwise cover. They lie on rows 2, 4, 6
    // and so on; row 1 keeps the background, which sets it off from the header's own band.
    for (int r = 1; r < rows.size(); ++r) {
        if (look.style == Style::zebra && r % 2 == 0)
            painter.fillRect(QRect(left, ys[r], right - left, rowHeight), look.theme.band);
    }
    // A factor above 100 darkens and one below 100 lightens. So the header's band is a little
    // darker than the others in a light theme (106) and lighter in a dark one (80), further from
    // the background in both cases.
    if (look.style == Style::zebra)
        painter.fillRect(QRect(left, ys[0], right - left, rowHeight), look.theme.band.darker(look.dark ? 80 : 106));
    for (int r = 0; r < rows.size(); ++r) {
        painter.setFont(r == 0 ? headerFont : font);
        painter.setPen(look.theme.ink);
        for (int c = 0; c < columns.size(); ++c) {
            // Header cells stay left-aligned even above numbers. The lookup goes through columns
            // because numeric follows the full set: with columns {0, 1, 3}, the third column drawn
            // reads numeric[3].
            const bool rightAligned = r > 0 && set.numeric[columns[c]];
            painter.drawText(QRect(xs[c] + look.padX, ys[r], widths[c], rowHeight),
                             Qt::AlignVCenter | (rightAligned ? Qt::AlignRight : Qt::AlignLeft), rows[r][c]);
        }
    }
    painter.setPen(look.theme.rule);
    // drawLine paints both end points, while right and bottom are the first pixels outside the
    // table. Hence the - 1 here and in vertical, which keeps lines within the table's area.
    auto horizontal = [&](int y) { painter.drawLine(left, y, right - 1, y); };
    auto vertical = [&](int x) { painter.drawLine(x, top, x, bottom - 1); };
    switch (look.style) {
    // The last boundary is moved in by one pixel to stay inside the table. With margin 10 and five
    // rows of 24 px, bottom is 130 and the line goes to y = 129, where the vertical lines end too,
    // so the corners close.
    case Style::grid:
        for (int y : ys)
            horizontal(y == bottom ? y - 1 : y);
        for (int x : xs)
            vertical(x == right ? x - 1 : x);
        break;
    // Starting at 1 and stopping before the last boundary leaves out the outer frame: four columns
    // get three vertical lines.
    case Style::inner:
        for (int r = 1; r < rows.size(); ++r)
            horizontal(ys[r]);
        for (int c = 1; c < columns.size(); ++c)
            vertical(xs[c]);
        break;
    case Style::header:
        // ys[1] is the lower edge of the header row.
        horizontal(ys[1]);
        break;
    case Style::hrules:
        for (int r = 1; r < rows.size(); ++r)
            horizontal(ys[r]);
        break;
    // The zebra bands are already painted above, and unruled has just the alignment and gaps of
    // the text to show its columns.
    case Style::zebra:
    case Style::unruled:
        break;
    }
    return image;
}

// The newest Python found under /usr/lib.
QString pythonLibrary()
{
    const QStringList found = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("python3.*")}, QDir::Dirs, QDir::Name);
    return found.isEmpty() ? QString() : QStringLiteral("/usr/lib/") + found.last();
}

// Collects long paragraphs from the licence texts installed with the system. A file that is absent
// is passed over; drawHalf stops if none gave anything.
QStringList paragraphs()
{
    QStringList result;
    for (const char *name : {"GPL-3", "Apache-2.0", "MPL-2.0", "LGPL-2.1", "GFDL-1.3", "Artistic"}) {
        QFile file(QStringLiteral("/usr/share/common-licenses/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Paragraphs end at a blank line, which may contain spaces.
        for (const QString &p : QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\\n\\s*\\n")))) {
            // Joins the hard-wrapped lines of the file into one, so that drawText can wrap them
            // anew to the image's width. It must precede the length test, which would otherwise
            // count indentation too.
            const QString text = p.simplified();
            // Drops headings and short clauses: 250 characters are too few, 251 are enough.
            if (text.size() > 250)
                result.append(text);
        }
    }
    return result;
}

// Cuts blocks of 24 consecutive lines out of Python's standard modules, with their indentation
// kept. Modules that cannot be opened are passed over.
QList<QStringList> codeSnippets()
{
    QList<QStringList> result;
    for (const char *name : {"textwrap", "shlex", "fnmatch", "colorsys", "heapq", "glob", "getopt", "bisect"}) {
        QFile file(pythonLibrary() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".py"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Blocks start at index 40, 100, 160 and so on, leaving 36 lines between them. A file of
        // 130 lines gives 40..63 and 100..123. The limit of 40 blocks is for all modules together,
        // so the first ones in the list have precedence.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Skip the module's opening docstring and imports.
        for (int start = 40; start + 24 < lines.size() && result.size() < 40; start += 60)
            result.append(lines.mid(start, 24));
    }
    return result;
}

// Paints lines from the top down in one font. With wrap each entry is a paragraph, broken to fit
// the width and followed by a blank line; without it each entry is one line of code and is not
// broken.
QImage drawText(const QStringList &lines, const QString &family, int pixelSize, const Theme &theme, int width,
                bool wrap)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int margin = 16;
    // Prose gets extra space between lines, a third of the font size rounded down: 5 px at 15, 4
    // px at 14.
    const int lineHeight = metrics.lineSpacing() + (wrap ? pixelSize / 3 : 0);
    QStringList laidOut;
    for (const QString &line : lines) {
        if (!wrap) {
            // Works on a copy, because replace changes the string in place and the list is
            // constant.
            laidOut.append(QString(line).replace(QLatin1Char('\t'), QStringLiteral("    ")));
            continue;
        }
        QString current;
        for (const QString &word : line.split(QLatin1Char(' '))) {
            const QString next = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // The word that no longer fits starts the next line. At a width of 400 the text may
            // take 368 px. A single word wider than that is kept whole on its own line; the check
            // for an empty current avoids a blank line before it.
            if (metrics.horizontalAdvance(next) > width - 2 * margin && !current.isEmpty()) {
                laidOut.append(current);
                current = word;
            } else {
                current = next;
            }
        }
        // The loop stores a line when the next word overflows, so the last one is still pending
        // here.
        laidOut.append(current);
        laidOut.append(QString());
    }
    // The image is as high as its text, up to a screen's 1080 px: 20 lines of 20 px give 432.
    const int height = std::min(1080, 2 * margin + int(laidOut.size()) * lineHeight);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(theme.background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(theme.ink);
    int y = margin;
    for (const QString &line : laidOut) {
        // Matters once the height is capped: it stops before a line that would run into the last 8
        // px, so none is cut in half. At 1080 px and 20 px a line, 52 lines fit. Below the cap all
        // lines fit.
        if (y + lineHeight > height - margin / 2)
            break;
        painter.drawText(QRect(margin, y, width - 2 * margin, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    return image;
}

// Stores the expected result beside an image, replacing one from an earlier run. It returns false
// when the file cannot be opened or written; reporting that is left to the caller.
bool writeExpected(const QString &path, QJsonObject object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) >= 0;
}

// ImageMagick's convert with the given arguments, then the output file.
bool magick(const QStringList &arguments, const QString &output)
{
    // Starts convert directly, without a shell, so arguments such as "(" or "50%" need no quoting.
    QProcess process;
    process.start(QStringLiteral("convert"), QStringList(arguments) << output);
    // Three ways to fail: it did not start or took longer than two minutes, it crashed, or it
    // ended with an error code. The exit status has to be checked as well, as the code means
    // nothing after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "scrivo-table-corpus: convert %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The regions without a table that ImageMagick draws, for one half.
QList<QPair<QString, QStringList>> magickRegions(Random &random)
{
    const QList<QSize> sizes{{1920, 1080}, {1200, 900}, {800, 600}, {640, 360}, {420, 300}};
    // Numbers past the end start over at the first size, so size(5) would be 1920x1080 again.
    auto size = [&](int i) {
        const QSize s = sizes[i % sizes.size()];
        return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    };
    // convert's noise and plasma use its own random numbers; without a seed from our generator
    // they would differ from run to run.
    auto seed = [&] { return QString::number(random.range(1, 99999)); };
    // Pairs of a kind, used in the file name and the JSON, and the arguments for convert without
    // the output file, which magick adds.
    QList<QPair<QString, QStringList>> regions;
    // Noise: every pixel its own.
    regions.append({"noise", {"-seed", seed(), "-size", size(0), "xc:gray50", "+noise", "Random"}});
    regions.append({"noise", {"-seed", seed(), "-size", size(1), "xc:white", "+noise", "Gaussian", "-colorspace", "Gray"}});
    // -attenuate sets the strength of the noise that follows, so it has to stand before +noise;
    // 0.4 weakens it, and 2 in the next region strengthens it.
    regions.append({"noise", {"-seed", seed(), "-size", size(2), "xc:white", "-attenuate", "0.4", "+noise", "Impulse", "-colorspace", "Gray"}});
    regions.append({"noise", {"-seed", seed(), "-size", size(3), "xc:gray80", "-attenuate", "2", "+noise", "Laplacian"}});
    // The blur spreads each value over its neighbours, which gives soft grain instead of separate
    // pixels.
    regions.append({"noise", {"-seed", seed(), "-size", size(4), "xc:", "+noise", "Random", "-blur", "0x1", "-colorspace", "Gray"}});
    // Textures: patterns that repeat.
    const QStringList patterns{"bricks", "checkerboard", "hexagons", "crosshatch45", "fishscales", "hs_diagcross", "horizontal2", "circles"};
    for (int i = 0; i < 4; ++i) {
        // The same pattern may be drawn more than once, but at another size each time.
        const QString pattern = patterns[random.range(0, int(patterns.size()) - 1)];
        regions.append({"texture", {"-size", size(i), QStringLiteral("pattern:") + pattern}});
    }
    regions.append({"texture", {"-size", size(1), "tile:granite:"}});
    // This built-in image has a size of its own, so it is enlarged instead of being given one.
    regions.append({"texture", {"netscape:", "-scale", "400%"}});
    // Turns noise into irregular black and white blobs. Blurring leaves little contrast, so
    // -auto-level must stretch it before the threshold at half. The tile setting makes the blur
    // wrap around at the edges.
    regions.append({"texture", {"-seed", seed(), "-size", size(2), "xc:", "+noise", "Random", "-virtual-pixel", "tile",
                                "-blur", "0x6", "-auto-level", "-threshold", "50%"}});
    // Photographs: the built-in rose, fractal landscapes and skies.
    regions.append({"photo", {"rose:", "-resize", size(2) + "!"}});
    regions.append({"photo", {"-seed", seed(), "-size", size(0), "plasma:fractal", "-blur", "0x1"}});
    regions.append({"photo", {"-seed", seed(), "-size", size(1), "plasma:green-yellow"}});
    // A sky with ground below it: the parentheses confine the crop to the plasma, whose upper 40
    // percent, 144 of 360 rows, is then laid along the bottom edge.
    regions.append({"photo", {"-seed", seed(), "-size", size(3), "gradient:skyblue-white", "(", "-size", size(3),
                              "plasma:darkgreen-olive", "-crop", "100%x40%+0+0", ")", "-gravity", "south", "-composite"}});
    // Without the "!" used for the rose, -resize keeps the proportions, so the result fits within
    // 420x300 but need not fill it.
    regions.append({"photo", {"wizard:", "-resize", size(4)}});
    // Brightness stays at 100 percent and saturation rises to 150.
    regions.append({"photo", {"-seed", seed(), "-size", size(2), "plasma:tomato-steelblue", "-blur", "0x3", "-modulate", "100,150"}});
    return regions;
}

// Draws one half: the tables by style, then prose and code in pairs, then ImageMagick's regions.
// All share one generator and one running number, so an extra draw early on changes what comes
// after it. At 20 tables per style that makes 120 + 12 + 18 = 150 images. The first failure ends
// it and leaves the files written so far.
bool drawHalf(const QString &folder, quint64 seed, int tablesPerStyle)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "scrivo-table-corpus: cannot create %s\n", qPrintable(folder));
        return false;
    }
    Random random{seed};
    const QList<Dataset> sets = datasets();
    int index = 0;
    // Each call takes the next number, so it is called once per image and the result kept for both
    // of its files. Numbers are padded to three digits, as in 007-grid.
    auto name = [&](const QString &what) { return QStringLiteral("%1-%2").arg(index++, 3, 10, QLatin1Char('0')).arg(what); };

    for (const auto &[style, styleName] : kStyles) {
        for (int t = 0; t < tablesPerStyle; ++t) {
            const Dataset &set = sets[random.range(0, int(sets.size()) - 1)];
            // The first column, then some of the others in their order.
            QList<int> columns{0};
            // Counts the first column too. The sets have four or five columns, so some of the
            // tables leave out one or two.
            const int wanted = random.range(3, int(set.header.size()));
            QList<int> others;
            for (int c = 1; c < set.header.size(); ++c)
                others.append(c);
            // Taking a column out of others rules out choosing it twice. The list cannot run
            // empty, since wanted is at most the number of columns.
            while (columns.size() < wanted) {
                const int i = random.range(0, int(others.size()) - 1);
                columns.append(others.takeAt(i));
            }
            // Columns were added in the order drawn; {0, 3, 1} becomes {0, 1, 3} again.
            std::sort(columns.begin(), columns.end());
            // Includes the header, so there are 4 to 11 rows of data.
            const int rowCount = random.range(5, 12);
            // The highest start lets the rows end exactly at the last one: with 24 rows in the set
            // and 12 wanted, start is at most 13 and rows 13..23 are used. A set therefore needs
            // at least 11 rows.
            const int start = random.range(0, int(set.rows.size()) - (rowCount - 1));
            Rows rows;
            QStringList header;
            for (int c : columns)
                header.append(set.header[c]);
            rows.append(header);
            for (int r = start; r < start + rowCount - 1; ++r) {
                QStringList row;
                for (int c : columns)
                    row.append(set.rows[r][c]);
                rows.append(row);
            }
            Look look;
            look.style = style;
            // Light and dark alternate. Together with the rule for fonts below, every eight tables
            // hold three monospaced ones, two light and one dark.
            look.dark = t % 2 == 1;
            look.theme = random.pick(look.dark ? kDark : kLight);
            // Three in eight tables in a monospaced font.
            look.family = t % 8 < 3 ? random.pick(kMonospaced) : random.pick(kProportional);
            look.pixelSize = random.range(12, 16);
            look.boldHeader = random.chance(70);
            // Half to 1.2 times the font size, in tenths. Multiplying first matters with integers:
            // 13 * 7 / 10 is 9, whereas 7 / 10 alone would be 0.
            look.padX = look.pixelSize * random.range(5, 12) / 10;
            look.padY = look.pixelSize * random.range(2, 6) / 10;
            look.margin = random.range(6, 30);
            const QImage image = drawTable(set, rows, columns, look);
            // Taken from the very rows that were painted, header first, so image and expectation
            // cannot differ in their text.
            QJsonArray expected;
            for (const QStringList &row : rows)
                expected.append(QJsonArray::fromStringList(row));
            const QString base = folder + QLatin1Char('/') + name(QLatin1String(styleName));
            if (!image.save(base + QStringLiteral(".png"))
                || !writeExpected(base + QStringLiteral(".expected.json"),
                                  {{"kind", "table"}, {"style", styleName}, {"theme", look.dark ? "dark" : "light"},
                                   {"font", look.family}, {"px", look.pixelSize}, {"rows", expected}})) {
                std::fprintf(stderr, "scrivo-table-corpus: cannot write %s\n", qPrintable(base));
                return false;
            }
        }
    }

    const QStringList prose = paragraphs();
    const QList<QStringList> code = codeSnippets();
    // Also protects the draws below: picking from an empty list would divide by zero in range.
    if (prose.isEmpty() || code.isEmpty()) {
        std::fprintf(stderr, "scrivo-table-corpus: no prose in /usr/share/common-licenses or no Python sources in "
                             "/usr/lib/python3*; install python3 (scripts/install-deps)\n");
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        const bool dark = i % 2 == 1;
        const Theme theme = random.pick(dark ? kDark : kLight);
        // The first of each is a whole screen.
        const int width = i == 0 ? 1920 : random.range(380, 1000);
        QStringList text;
        // Paragraphs are taken in sequence from a random first one, going back to the start of the
        // list after its end.
        const int first = random.range(0, int(prose.size()) - 1);
        // The bound is drawn again at each test, except for the first image with its fixed 8. The
        // second paragraph is added in two of three cases and the third then in one of three, so
        // one, two and three paragraphs come out in the ratio 3:4:2.
        for (int p = 0; p < (i == 0 ? 8 : random.range(1, 3)); ++p)
            text.append(prose[(first + p) % prose.size()]);
        const QImage proseImage = drawText(text, random.pick(kProportional), random.range(12, 16), theme, width, true);
        const QString proseBase = folder + QLatin1Char('/') + name(QStringLiteral("prose"));
        // Shares the theme of the prose image but has its own font, size and width.
        const QImage codeImage = drawText(code[random.range(0, int(code.size()) - 1)], random.pick(kMonospaced),
                                          random.range(12, 16), theme, i == 0 ? 1920 : random.range(500, 900), false);
        const QString codeBase = folder + QLatin1Char('/') + name(QStringLiteral("code"));
        // An empty QJsonValue is written as null, which marks a region without a table, as opposed
        // to a table with no rows.
        if (!proseImage.save(proseBase + QStringLiteral(".png"))
            || !writeExpected(proseBase + QStringLiteral(".expected.json"), {{"kind", "prose"}, {"rows", QJsonValue()}})
            || !codeImage.save(codeBase + QStringLiteral(".png"))
            || !writeExpected(codeBase + QStringLiteral(".expected.json"), {{"kind", "code"}, {"rows", QJsonValue()}})) {
            std::fprintf(stderr, "scrivo-table-corpus: cannot write into %s\n", qPrintable(folder));
            return false;
        }
    }
    // The arguments of all regions, seeds included, are fixed before the first one is drawn.
    for (const auto &[kind, arguments] : magickRegions(random)) {
        const QString base = folder + QLatin1Char('/') + name(kind);
        if (!magick(arguments, base + QStringLiteral(".png"))
            || !writeExpected(base + QStringLiteral(".expected.json"), {{"kind", kind}, {"rows", QJsonValue()}}))
            return false;
    }
    std::fprintf(stderr, "scrivo-table-corpus: %d images in %s\n", index, qPrintable(folder));
    return true;
}

}

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, which picks the platform then.
    // Drawing into images needs no display, so the program also runs without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts need a QGuiApplication; a QCoreApplication would not do. It also removes the options
    // Qt knows from argc and argv, so the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: scrivo-table-corpus FOLDER [TABLES_PER_STYLE]\n");
        return 2;
    }
    // toInt gives 0 for text that is no number, so "abc" is rejected by the same test as 0.
    const int perStyle = argc == 3 ? QByteArray(argv[2]).toInt() : 20;
    if (perStyle < 1) {
        std::fprintf(stderr, "scrivo-table-corpus: TABLES_PER_STYLE must be a positive number\n");
        return 2;
    }
    for (const QString &family : kProportional + kMonospaced) {
        // Qt silently substitutes another font for one it lacks, and the JSON would then name a
        // font that was not used. QFontInfo tells which was really matched. Comparing the
        // beginning accepts a name with something appended to the family.
        if (!QFontInfo(QFont(family)).family().startsWith(family)) {
            std::fprintf(stderr, "scrivo-table-corpus: the font %s is missing; install fonts-dejavu-core, "
                                 "fonts-liberation2 and fonts-urw-base35 (scripts/install-deps)\n", qPrintable(family));
            return 1;
        }
    }
    // Checked up front, because convert is first needed after all tables and texts of a half are
    // drawn.
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        std::fprintf(stderr, "scrivo-table-corpus: ImageMagick's convert is missing; install imagemagick "
                             "(scripts/install-deps)\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Different seeds give the halves different draws. If the first half fails, the second is not
    // begun.
    if (!drawHalf(folder + QStringLiteral("/tune"), 1, perStyle) || !drawHalf(folder + QStringLiteral("/report"), 2, perStyle))
        return 1;
    return 0;
}
