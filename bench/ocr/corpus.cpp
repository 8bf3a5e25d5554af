// Draws the benchmark's corpus: real prose from the licence texts that every
// Debian system ships, as a screen would show it, with the ground truth beside
// each image (NAME.png, NAME.txt).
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

#include <cstdio>

namespace {

const char *const sources[] = {
    "/usr/share/common-licenses/GPL-3",   "/usr/share/common-licenses/Apache-2.0",
    "/usr/share/common-licenses/MPL-2.0", "/usr/share/common-licenses/LGPL-2.1",
    "/usr/share/common-licenses/GFDL-1.3", "/usr/share/common-licenses/Artistic",
};

// Paragraphs of running prose: at least 40 words, no rulers or headings.
QStringList paragraphs()
{
    QStringList result;
    for (const char *source : sources) {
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

    const struct {
        const char *name;
        QColor background;
        QColor foreground;
    } themes[] = {
        {"light", QColor(0xff, 0xff, 0xff), QColor(0x1f, 0x1f, 0x1f)},
        {"dark", QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4)},
    };
    const char *const families[] = {"DejaVu Sans", "DejaVu Serif"};
    const int sizes[] = {11, 13, 16};
    const int scales[] = {1, 2};

    int written = 0;
    int next = 0;
    for (const char *family : families) {
        for (int size : sizes) {
            for (const auto &theme : themes) {
                for (int scale : scales) {
                    for (int k = 0; k < perVariant; ++k) {
                        const QString text = passage(prose.at(next++ % prose.size()));
                        QFont font(QString::fromLatin1(family));
                        font.setPixelSize(size);
                        const qreal margin = 8;
                        const qreal width = 36 * size;
                        const QStringList lines = wrap(text, font, width);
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

                        QString stem = QStringLiteral("%1-%2px-%3-%4x-%5")
                                           .arg(QString::fromLatin1(family).remove(QLatin1Char(' ')).toLower())
                                           .arg(size)
                                           .arg(QString::fromLatin1(theme.name))
                                           .arg(scale)
                                           .arg(k + 1);
                        image.setDevicePixelRatio(1);
                        if (!image.save(QDir(folder).filePath(stem + QStringLiteral(".png")))) {
                            std::fprintf(stderr, "scrivo-ocr-corpus: cannot write %s.png\n", qPrintable(stem));
                            return 1;
                        }
                        QFile truth(QDir(folder).filePath(stem + QStringLiteral(".txt")));
                        if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            || truth.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
                            std::fprintf(stderr, "scrivo-ocr-corpus: cannot write %s.txt\n", qPrintable(stem));
                            return 1;
                        }
                        ++written;
                    }
                }
            }
        }
    }
    std::printf("%d images in %s\n", written, qPrintable(folder));
    return 0;
}
