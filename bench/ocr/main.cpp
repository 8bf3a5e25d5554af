// Runs Capture Text's recognition (everything after the screenshot) on every
// PNG file in a folder, or with --serve on each image whose path comes on a
// line of standard input, and prints one JSON line per image:
//   {"file": NAME, "text": TEXT, "ms": MILLISECONDS}
// The time is the recognition alone, with the engines already warm.
//
// usage: scrivo-ocr-bench FOLDER
//        scrivo-ocr-bench --serve

#include "Capture/DVRecognizeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <string>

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

// Reads one image and prints its line; the first image is read once more
// before it is timed, which loads the engines.
bool report(const QString &path, const QString &name, bool &warm)
{
    const QImage image(path);
    if (image.isNull()) {
        std::printf("%s\n", QJsonDocument(QJsonObject{{QStringLiteral("file"), name}, {QStringLiteral("text"), QString()},
                                                      {QStringLiteral("ms"), 0},
                                                      {QStringLiteral("error"), QStringLiteral("cannot read the image")}})
                                .toJson(QJsonDocument::Compact)
                                .constData());
        std::fflush(stdout);
        return false;
    }
    if (!warm) {
        const Answer first = recognize(image);
        if (!first.error.isEmpty()) {
            std::fprintf(stderr, "scrivo-ocr-bench: %s\n", qPrintable(first.error));
            std::exit(1);
        }
        warm = true;
    }
    const Answer answer = recognize(image);
    QJsonObject line{{QStringLiteral("file"), name}, {QStringLiteral("text"), answer.text}, {QStringLiteral("ms"), answer.ms}};
    if (!answer.error.isEmpty())
        line.insert(QStringLiteral("error"), answer.error);
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return answer.error.isEmpty();
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: scrivo-ocr-bench FOLDER\n       scrivo-ocr-bench --serve\n");
        return 2;
    }
    bool warm = false;
    int failures = 0;
    if (args.at(1) == QStringLiteral("--serve")) {
        std::string path;
        while (std::getline(std::cin, path)) {
            if (path.empty())
                continue;
            const QString file = QString::fromStdString(path);
            if (!report(file, QFileInfo(file).fileName(), warm))
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    const QDir folder(args.at(1));
    const QStringList files = folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "scrivo-ocr-bench: no PNG files in %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const QString &file : files) {
        if (!report(folder.filePath(file), file, warm))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
