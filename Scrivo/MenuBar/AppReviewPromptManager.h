#pragma once

#include "MenuBar/Edition.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// Asks now and then, in the store edition, for a rating: first five days
// after the first launch, then again five days after each "Later", at most
// three times, never after "Rate App" or "Never Show Again", and only while
// Scrivo is the active application. Main thread only.
class AppReviewPromptManager : public QObject
{
    Q_OBJECT

public:
    // reviewPageAddress: where "Rate App" sends the user; without one there is
    // nothing to offer, and the prompt is never shown.
    AppReviewPromptManager(Edition edition, const QString &reviewPageAddress, QObject *parent = nullptr);
    // Made at first use (at launch) and never destroyed.
    static AppReviewPromptManager &shared();

    static const QString nextEligibleDateKey;
    static const QString promptCountKey;
    static const QString neverShowAgainKey;
    static const QString requestCompletedKey;

    // Seconds from the first launch, and from a "Later", to the next chance.
    double reminderInterval = 432000;
    // Seconds between a successful capture or copy and the asking.
    double presentationDelay = 4.0;
    int maximumPromptCount = 3;
    // The review page, when the configured address is one.
    std::optional<QUrl> appStoreReviewURL;

    // At launch: the first chance comes five days from now, unless anything is stored already.
    void registerInitialEligibleDateIfNeeded();
    // After a successful capture or copy; returns at once.
    void requestReviewIfAppropriate();
    bool isEligibleForPrompt() const;

    bool isPromptScheduled() const { return m_isPromptScheduled; }
    bool isPresenting() const { return m_isPresenting; }

private:
    void scheduleReviewPromptIfEligible();
    void presentReviewPromptIfStillEligible();
    void presentReviewPrompt();

    Edition m_edition;
    bool m_isPromptScheduled = false;
    bool m_isPresenting = false;
};
