/*
 * Decides when to ask for a rating and keeps the answers in UserDefaults. A request passes through
 * a queued call, a delay timer and a modal box, and eligibility is tested both before the timer
 * starts and when it fires. Two flags in memory keep requests from overlapping, while the stored
 * keys carry the count, the next date and the final answers from one launch to the next. A first
 * date has to be registered beforehand, because without a stored date nobody is ever asked.
 */
#include "AppReviewPromptManager.h"

#include "BuildConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Logging/LogCategories.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

const QString AppReviewPromptManager::nextEligibleDateKey = QStringLiteral("AppReviewNextEligibleDate");
const QString AppReviewPromptManager::promptCountKey = QStringLiteral("AppReviewPromptCount");
const QString AppReviewPromptManager::neverShowAgainKey = QStringLiteral("AppReviewNeverShowAgain");
const QString AppReviewPromptManager::requestCompletedKey = QStringLiteral("AppReviewRequestCompleted");

AppReviewPromptManager::AppReviewPromptManager(Edition edition, const QString &reviewPageAddress, QObject *parent)
    : QObject(parent)
    , m_edition(edition)
{
    // The scheme is checked as well because QUrl accepts a relative reference such as
    // "review/page" as valid.
    const QUrl page(reviewPageAddress, QUrl::StrictMode);
    if (page.isValid() && !page.scheme().isEmpty())
        appStoreReviewURL = page;
}

AppReviewPromptManager &AppReviewPromptManager::shared()
{
    static auto *manager = new AppReviewPromptManager(buildEdition(), QString::fromUtf8(BuildConfig::reviewURL));
    return *manager;
}

void AppReviewPromptManager::registerInitialEligibleDateIfNeeded()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.contains(nextEligibleDateKey))
        return;
    // With the default interval this adds 432000 * 1000 = 432000000 ms. UTC keeps a change of time
    // zone from moving the date.
    defaults.set(nextEligibleDateKey,
                 UserDefaults::Value(QDateTime::currentDateTimeUtc().addMSecs(qint64(reminderInterval * 1000))));
}

bool AppReviewPromptManager::isEligibleForPrompt() const
{
    if (m_edition == Edition::direct)
        return false;
    // Asking for a rating and then opening nothing would only waste the user's goodwill.
    if (!appStoreReviewURL)
        return false;
    const UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolForKey(neverShowAgainKey) || defaults.boolForKey(requestCompletedKey))
        return false;
    // With a maximum of 3, stored counts of 0, 1 and 2 pass and 3 ends the asking.
    if (defaults.integerForKey(promptCountKey) >= maximumPromptCount)
        return false;
    const UserDefaults::Value next = defaults.value(nextEligibleDateKey);
    // get_if gives null when the value holds something other than a date, and that counts as not
    // eligible.
    const QDateTime *date = std::get_if<QDateTime>(&next);
    return date && QDateTime::currentDateTimeUtc() >= *date;
}

void AppReviewPromptManager::requestReviewIfAppropriate()
{
    QMetaObject::invokeMethod(this, &AppReviewPromptManager::scheduleReviewPromptIfEligible, Qt::QueuedConnection);
}

void AppReviewPromptManager::scheduleReviewPromptIfEligible()
{
    if (!isEligibleForPrompt() || m_isPromptScheduled || m_isPresenting)
        return;
    // Requests that arrive while the timer runs (4000 ms by default) are dropped, not queued
    // behind it.
    m_isPromptScheduled = true;
    QTimer::singleShot(int(presentationDelay * 1000), this, &AppReviewPromptManager::presentReviewPromptIfStillEligible);
}

void AppReviewPromptManager::presentReviewPromptIfStillEligible()
{
    // Cleared before the test, so that a dropped request does not block the next one.
    m_isPromptScheduled = false;
    // Not while the user works in another application: the request is dropped.
    if (isEligibleForPrompt() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        presentReviewPrompt();
}

void AppReviewPromptManager::presentReviewPrompt()
{
    // exec() below runs its own event loop, so new requests can arrive while the box is open; this
    // flag turns them away.
    m_isPresenting = true;
    UserDefaults &defaults = UserDefaults::standard();
    // Counted before the box is shown, so the count does not depend on which answer is given, or
    // on whether one is given at all.
    defaults.setInteger(promptCountKey, defaults.integerForKey(promptCountKey) + 1);

    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(QStringLiteral("Enjoying Scrivo?"));
    alert.setInformativeText(QStringLiteral("If Scrivo has been useful, a quick rating would mean a lot. You can also "
                                            "choose Later or stop these reminders."));
    QPushButton *rate = alert.addButton(QStringLiteral("Rate App"), QMessageBox::AcceptRole);
    QPushButton *later = alert.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert.addButton(QStringLiteral("Never Show Again"), QMessageBox::DestructiveRole);
    alert.setDefaultButton(rate);
    // Closing the window or pressing Escape postpones; it never ends the reminders for good.
    alert.setEscapeButton(later);
    alert.exec();

    const QAbstractButton *answer = alert.clickedButton();
    if (answer == rate) {
        // Stored before the page is opened, so the asking ends even when the page cannot be
        // opened.
        defaults.setBool(requestCompletedKey, true);
        if (appStoreReviewURL && !QDesktopServices::openUrl(*appStoreReviewURL))
            qCWarning(lcApp, "The review page %s could not be opened.", qPrintable(appStoreReviewURL->toDisplayString()));
    } else if (answer == later || !answer) {
        // The new wait runs from the moment of the answer, not from when the box appeared.
        defaults.set(nextEligibleDateKey,
                     UserDefaults::Value(QDateTime::currentDateTimeUtc().addMSecs(qint64(reminderInterval * 1000))));
    } else {
        defaults.setBool(neverShowAgainKey, true);
    }
    m_isPresenting = false;
}
