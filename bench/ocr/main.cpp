// Runs Capture Text's recognition (everything after the screenshot) on every
// PNG file in a folder and prints one JSON line per image:
//   {"file": NAME, "text": TEXT, "ms": MILLISECONDS}
// The time is the recognition alone, with the engine already warm.
//
// usage: scrivo-ocr-bench FOLDER

#include "Capture/DVRecognizeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

struct Answer {
    QString text;
    QString error;
    double ms = 0;
};

Answer recognize(const QImage &image)
{
    QEventLoop loop;
    Answer answer;
    QElapsedTimer timer;
    timer.start();
    DVRecognizeText::shared().recognize(image, [&](std::optional<QString> text, std::optional<TextRecognitionError> error) {
        answer.ms = timer.nsecsElapsed() / 1e6;
        answer.text = text.value_or(QString());
        if (error)
            answer.error = error->message();
        loop.quit();
    });
    loop.exec();
    return answer;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: scrivo-ocr-bench FOLDER\n");
        return 2;
    }
    const QDir folder(args.at(1));
    const QStringList files = folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "scrivo-ocr-bench: no PNG files in %s\n", qPrintable(args.at(1)));
        return 1;
    }
    bool warm = false;
    int failures = 0;
    for (const QString &file : files) {
        const QImage image(folder.filePath(file));
        if (image.isNull()) {
            std::fprintf(stderr, "scrivo-ocr-bench: cannot read %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        if (!warm) {
            // Loads the language data; not timed.
            const Answer first = recognize(image);
            if (!first.error.isEmpty()) {
                std::fprintf(stderr, "scrivo-ocr-bench: %s\n", qPrintable(first.error));
                return 1;
            }
            warm = true;
        }
        const Answer answer = recognize(image);
        QJsonObject line{{QStringLiteral("file"), file}, {QStringLiteral("text"), answer.text}, {QStringLiteral("ms"), answer.ms}};
        if (!answer.error.isEmpty()) {
            line.insert(QStringLiteral("error"), answer.error);
            ++failures;
        }
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
