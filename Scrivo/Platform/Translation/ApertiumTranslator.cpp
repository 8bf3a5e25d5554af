/*
 * Finds the Apertium program and its installed modes, and translates by running the program once
 * per call. translate() sends the text as UTF-8 and judges the outcome in a fixed order: program
 * not found, stopped, not started, failed, succeeded. Nothing is cached, so a pair installed while
 * the application runs appears at the next installedPairs() call.
 */
#include "ApertiumTranslator.h"

#include "Platform/Logging/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

QString ApertiumTranslator::dataDirectory()
{
    const QString configured = qEnvironmentVariable("APERTIUM_DATADIR");
    return configured.isEmpty() ? QStringLiteral("/usr/share/apertium") : configured;
}

QString ApertiumTranslator::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("apertium"));
}

QList<TranslationPair> ApertiumTranslator::installedPairs()
{
    QList<TranslationPair> pairs;
    const QDir modes(dataDirectory() + QStringLiteral("/modes"));
    for (const QString &file : modes.entryList({QStringLiteral("*.mode")}, QDir::Files | QDir::Readable, QDir::Name)) {
        // "eng-spa.mode" loses its last five characters and is parsed as "eng-spa"; names that
        // fromMode() refuses are passed over. A missing folder simply gives an empty list.
        if (const auto pair = TranslationPair::fromMode(file.chopped(int(qstrlen(".mode")))))
            pairs.append(*pair);
    }
    return pairs;
}

QString ApertiumTranslator::installAdvice()
{
    // The class is not a QObject and has no tr(), so the translation context is named by hand.
    return QCoreApplication::translate("ApertiumTranslator",
                                       "Translation needs Apertium and at least one language pair. Install the package "
                                       "\u201capertium\u201d and a pair such as \u201capertium-eng-spa\u201d "
                                       "(sudo apt install apertium apertium-eng-spa).");
}

ApertiumTranslator::Result ApertiumTranslator::translate(const QString &text, const TranslationPair &pair,
                                                         const std::shared_ptr<ChildProcess::Stopper> &stopper)
{
    Result result;
    const QString apertium = program();
    if (apertium.isEmpty()) {
        result.errorMessage = installAdvice();
        return result;
    }
    ChildProcess::Options options;
    options.captureStandardOutput = true;
    options.standardInput = text.toUtf8();
    options.newProcessGroup = true;
    options.stopper = stopper;
    QString launchError;
    const auto run = ChildProcess::run(apertium, {QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("txt"), pair.mode()},
                                       &launchError, options);
    // Asked before the outcome is looked at, so that a run ended on request is not reported as a
    // failure. A stop that arrives just as the run finishes also discards its translation.
    if (stopper && stopper->wasStopped()) {
        result.stopped = true;
        return result;
    }
    // An empty run means that no process was started, and the code below dereferences it.
    if (!run) {
        result.errorMessage = QCoreApplication::translate("ApertiumTranslator", "Apertium could not be started: %1").arg(launchError);
        return result;
    }
    if (run->terminationStatus != 0) {
        // Only the first line of the error output is shown. Trimming comes first, or a leading
        // blank line would leave the detail empty.
        const QString detail = QString::fromUtf8(run->standardError).trimmed().section(QLatin1Char('\n'), 0, 0);
        qCInfo(lcTranslation) << "apertium" << pair.mode() << "ended with status" << run->terminationStatus << detail;
        // A death by signal is reported as 128 plus the signal number, so status 139 is shown as
        // signal 11. In the other message the detail is filled in last: it is the program's own
        // output, and a "%1" in it must not be taken for a placeholder.
        result.errorMessage = run->endedBySignal
            ? QCoreApplication::translate("ApertiumTranslator", "Apertium ended unexpectedly (signal %1). Try again.")
                  .arg(run->terminationStatus - 128)
            : QCoreApplication::translate("ApertiumTranslator", "Apertium could not translate from %1 to %2 (exit status %3): %4")
                  .arg(pair.sourceName(), pair.targetName())
                  .arg(run->terminationStatus)
                  .arg(detail.isEmpty() ? QCoreApplication::translate("ApertiumTranslator", "no details given") : detail);
        return result;
    }
    // errorMessage stays empty here, so even an empty translation counts as a success.
    result.translation = QString::fromUtf8(run->standardOutput);
    return result;
}
