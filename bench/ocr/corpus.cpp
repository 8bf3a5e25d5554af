// Draws the benchmark's corpus as a screen would show it, with the ground
// truth beside each image (NAME.png, NAME.txt), in two sets:
// - paragraph-*: about sixty words of prose from the licence texts that every
//   Debian system ships, a capture of a few lines;
// - page-*: whole windows of 30 to 40 lines, the capture of a page of
//   documentation (the licence texts, paragraph after paragraph) or of code
//   (Python's own standard library, in a monospaced font).
//
// usage: scrivo-ocr-corpus OUTPUT_FOLDER [IMAGES_PER_VARIANT]

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

const char *const licences[] = {
    "/usr/share/common-licenses/GPL-3",   "/usr/share/common-licenses/Apache-2.0",
    "/usr/share/common-licenses/MPL-2.0", "/usr/share/common-licenses/LGPL-2.1",
    "/usr/share/common-licenses/GFDL-1.3", "/usr/share/common-licenses/Artistic",
};

const char *const codeModules[] = {"textwrap.py", "contextlib.py", "heapq.py", "fnmatch.py", "glob.py", "bisect.py"};

// Paragraphs of running prose: at least 40 words, no rulers or headings.
QStringList paragraphs()
{
    QStringList result;
    for (const char *source : licences) {
        QFile file(QString::fromLatin1(source));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList blocks = text.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")));
        for (QString block : blocks) {
            block = block.simplified();
            if (block.count(QLatin1Char(' ')) < 40 || block.contains(QStringLiteral("----")))
                continue;
            result.append(block);
        }
    }
    return result;
}

// The lines of the Python modules found, tabs expanded, trailing space cut;
// lines too wide for an 80-column window are left out.
QList<QStringList> codeFiles()
{
    QList<QStringList> result;
    const QStringList libraries = QDir(QStringLiteral("/usr/lib"))
                                      .entryList({QStringLiteral("python3*")}, QDir::Dirs, QDir::Name | QDir::Reversed);
    if (libraries.isEmpty())
        return result;
    const QDir library(QStringLiteral("/usr/lib/") + libraries.first());
    for (const char *module : codeModules) {
        QFile file(library.filePath(QString::fromLatin1(module)));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QStringList lines;
        for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            line.replace(QLatin1Char('\t'), QStringLiteral("    "));
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (line.size() <= 80)
                lines.append(line);
        }
        result.append(lines);
    }
    return result;
}

// About sixty words from the start of a paragraph, ending at a word boundary.
QString passage(const QString &paragraph)
{
    QStringList words = paragraph.split(QLatin1Char(' '));
    if (words.size() > 60)
        words = words.mid(0, 60);
    return words.join(QLatin1Char(' '));
}

QStringList wrap(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString current;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// A window of documentation: paragraphs from `next` on, a blank line between
// them, cut to `count` lines (one more where the cut falls on a blank line).
QStringList documentationPage(const QStringList &prose, int &next, const QFont &font, qreal width, int count)
{
    QStringList lines;
    while (lines.size() <= count) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines += wrap(prose.at(next++ % prose.size()), font, width);
    }
    return lines.mid(0, lines.at(count - 1).isEmpty() ? count + 1 : count);
}

// A window of code: `count` consecutive lines of one module, starting and
// ending on a line that is not blank.
QStringList codePage(const QList<QStringList> &files, int &next, int count)
{
    const QStringList &file = files.at(next % files.size());
    const int windows = std::max(1, int(file.size()) / count - 1);
    int start = (next / int(files.size()) % windows) * count;
    ++next;
    while (start < file.size() && file.at(start).isEmpty())
        ++start;
    int end = std::min(int(file.size()), start + count);
    while (end < file.size() && file.at(end - 1).isEmpty())
        ++end;
    return file.mid(start, end - start);
}

struct Theme {
    const char *name;
    QColor background;
    QColor foreground;
};

bool write(const QString &folder, const QString &stem, const QStringList &lines, const QFont &font, qreal width,
           const Theme &theme, int scale)
{
    const qreal margin = 8;
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    const QSize logical(int(width + 2 * margin), int(lines.size() * lineHeight + 2 * margin));

    QImage image(logical * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(theme.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(theme.foreground);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(margin, margin + i * lineHeight + metrics.ascent()), lines.at(i));
    painter.end();
    image.setDevicePixelRatio(1);
    if (!image.save(QDir(folder).filePath(stem + QStringLiteral(".png")))) {
        std::fprintf(stderr, "scrivo-ocr-corpus: cannot write %s.png\n", qPrintable(stem));
        return false;
    }
    QFile truth(QDir(folder).filePath(stem + QStringLiteral(".txt")));
    if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || truth.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
        std::fprintf(stderr, "scrivo-ocr-corpus: cannot write %s.txt\n", qPrintable(stem));
        return false;
    }
    return true;
}

QString stemOf(const char *set, const char *family, int size, const Theme &theme, int scale, int k)
{
    return QStringLiteral("%1-%2-%3px-%4-%5x-%6")
        .arg(QString::fromLatin1(set), QString::fromLatin1(family).remove(QLatin1Char(' ')).toLower())
        .arg(size)
        .arg(QString::fromLatin1(theme.name))
        .arg(scale)
        .arg(k + 1);
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: scrivo-ocr-corpus OUTPUT_FOLDER [IMAGES_PER_VARIANT]\n");
        return 2;
    }
    const QString folder = args.at(1);
    const int perVariant = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 2;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "scrivo-ocr-corpus: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QStringList prose = paragraphs();
    if (prose.isEmpty()) {
        std::fprintf(stderr, "scrivo-ocr-corpus: no licence texts under /usr/share/common-licenses\n");
        return 1;
    }
    const QList<QStringList> code = codeFiles();
    if (code.isEmpty()) {
        std::fprintf(stderr, "scrivo-ocr-corpus: no Python modules under /usr/lib/python3*\n");
        return 1;
    }

    const Theme themes[] = {
        {"light", QColor(0xff, 0xff, 0xff), QColor(0x1f, 0x1f, 0x1f)},
        {"dark", QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4)},
    };
    const int sizes[] = {11, 13, 16};
    const int scales[] = {1, 2};

    int written = 0;
    int nextParagraph = 0;
    for (const char *family : {"DejaVu Sans", "DejaVu Serif"}) {
        for (int size : sizes) {
            for (const Theme &theme : themes) {
                for (int scale : scales) {
                    for (int k = 0; k < perVariant; ++k) {
                        QFont font(QString::fromLatin1(family));
                        font.setPixelSize(size);
                        const qreal width = 36 * size;
                        const QStringList lines = wrap(passage(prose.at(nextParagraph++ % prose.size())), font, width);
                        if (!write(folder, stemOf("paragraph", family, size, theme, scale, k), lines, font, width, theme,
                                   scale))
                            return 1;
                        ++written;
                    }
                }
            }
        }
    }

    // One page per variant: whole windows are few in a working day and slow for the tool.
    int nextPage = 0;
    int nextCode = 0;
    int pages = 0;
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        const bool isCode = QString::fromLatin1(family).endsWith(QStringLiteral("Mono"));
        for (int size : sizes) {
            for (const Theme &theme : themes) {
                for (int scale : scales) {
                    QFont font(QString::fromLatin1(family));
                    font.setPixelSize(size);
                    // 31 to 38 lines before the cut is moved off a blank line: 30 to 40 in all.
                    const int count = 31 + (pages++ * 7) % 8;
                    const qreal width = isCode ? QFontMetricsF(font).horizontalAdvance(QString(80, QLatin1Char('m')))
                                               : 48 * size;
                    const QStringList lines = isCode ? codePage(code, nextCode, count)
                                                     : documentationPage(prose, nextPage, font, width, count);
                    if (!write(folder, stemOf("page", family, size, theme, scale, 0), lines, font, width, theme, scale))
                        return 1;
                    ++written;
                }
            }
        }
    }
    std::printf("%d images in %s\n", written, qPrintable(folder));
    return 0;
}
