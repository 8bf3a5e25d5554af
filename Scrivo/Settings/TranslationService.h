#pragma once

#include <QString>

// Hands the latest Capture & Translate result to the translation windows.
// Every window reads it each time its content is built; writing it refreshes
// no open window. Main thread only.
class TranslationService
{
public:
    // Made on first use, never destroyed.
    static TranslationService &shared();

    QString translationText;

private:
    TranslationService() = default;
};
