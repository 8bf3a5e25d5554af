#pragma once

#include "Platform/Process/ChildProcess.h"
#include "Platform/Translation/TranslationPair.h"

#include <QList>
#include <QString>

#include <memory>

// Machine translation with Apertium: the installed pairs and one run of
// `apertium -u -f txt MODE` with the text on standard input.
class ApertiumTranslator
{
public:
    struct Result {
        QString translation;
        // Empty when the run succeeded or was stopped.
        QString errorMessage;
        bool stopped = false;
        bool succeeded() const { return !stopped && errorMessage.isEmpty(); }
    };

    // The folder of Apertium's language data: $APERTIUM_DATADIR when set, as
    // the apertium program reads it, else /usr/share/apertium.
    static QString dataDirectory();
    // The apertium program on the PATH; empty when it is not installed.
    static QString program();
    // The directions in the data folder's modes/, sorted by name.
    static QList<TranslationPair> installedPairs();

    // Runs Apertium in a process group of its own, so that stopper can end the
    // whole pipeline. Blocks until it ends: call it off the main thread.
    static Result translate(const QString &text, const TranslationPair &pair,
                            const std::shared_ptr<ChildProcess::Stopper> &stopper = {});

    // What to tell a user who has no pair at all.
    static QString installAdvice();
};
