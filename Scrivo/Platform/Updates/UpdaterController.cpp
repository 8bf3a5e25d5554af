/*
 * Fetches the update feed, started by a timer or by the user, and compares its version with the
 * running one. Control runs from startCheck through the network reply to replyFinished and then
 * finishCheck, where a started check ends, its outcome is shown or logged and the next automatic
 * one is set. A set m_reply means a check is under way, so a second is not begun. m_abortReason
 * and m_cancelledByUser record why a reply was aborted and must be set before the abort, and
 * m_userInitiated decides whether the outcome gets a dialog.
 */
#include "UpdaterController.h"

#include "BuildConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Logging/LogCategories.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>

#include <algorithm>

const QString UpdaterController::lastCheckDateKey = QStringLiteral("UpdaterLastCheckDate");
const QString UpdaterController::skippedVersionKey = QStringLiteral("UpdaterSkippedVersion");

namespace {
// A feed is a few hundred bytes; anything much larger is not one.
constexpr qint64 maximumFeedSize = 64 * 1024;
// Counts time without any data moving, not the length of the whole transfer.
constexpr int transferTimeoutMs = 30000;
// A failed automatic check is tried again this soon, or at the regular interval if that is sooner.
constexpr std::chrono::seconds retryInterval = std::chrono::hours(1);
// Re-armed at least this often, so that sleep and clock changes do not push a check far out.
constexpr qint64 longestTimerMs = 60LL * 60 * 1000;
}

// Fills in only the feed address and the version; the delays, the interval and the loopback switch
// keep the values a new Configuration has.
UpdaterController::Configuration UpdaterController::Configuration::fromBuild()
{
    Configuration configuration;
    configuration.feedURL = QUrl(QString::fromUtf8(BuildConfig::updateFeedURL), QUrl::StrictMode);
    configuration.currentVersion = QVersionNumber::fromString(QString::fromUtf8(BuildConfig::version));
    return configuration;
}

UpdaterController::UpdaterController(Configuration configuration, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_startDate(QDateTime::currentDateTimeUtc())
{
    // Every redirect is checked against the same rules as the feed address itself.
    m_network.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Single shot, because the next wait is worked out anew each time by scheduleAutomaticCheck.
    m_automaticCheckTimer.setSingleShot(true);
    connect(&m_automaticCheckTimer, &QTimer::timeout, this, &UpdaterController::automaticCheckTimerFired);
    // Arms the first automatic check, so m_configuration and m_startDate must already be set.
    setAutomaticallyChecksForUpdates(true);
}

UpdaterController::~UpdaterController()
{
    if (m_reply) {
        // Disconnected before the abort, which would otherwise finish the reply and run
        // replyFinished, with its dialogs and timer, on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The boxes belong to a window or to nobody, not to this object, so they are deleted by hand.
    delete m_progress;
    delete m_dialog;
}

// Works out the due time from the stored date of the last feed read, so restarting the program
// does not reset the interval.
void UpdaterController::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_automaticChecks = enabled;
    // Without a feed there is nothing to look at; only the user's own check says so.
    if (!enabled || m_configuration.feedURL.isEmpty()) {
        m_automaticCheckTimer.stop();
        m_nextAutomaticCheck.reset();
        return;
    }
    const UserDefaults::Value last = UserDefaults::standard().value(lastCheckDateKey);
    const QDateTime earliest = m_startDate.addMSecs(m_configuration.firstCheckDelay.count());
    QDateTime due = earliest;
    // With an interval of 24 hours and a last check 2 hours before the start, the next is due 22
    // hours after the start. A last check 3 days ago, or none stored, gives the start plus the
    // first delay.
    if (const QDateTime *lastCheck = std::get_if<QDateTime>(&last))
        due = std::max(lastCheck->addSecs(m_configuration.checkInterval.count()), earliest);
    scheduleAutomaticCheck(due);
}

// Keeps the real due time in m_nextAutomaticCheck while the timer may wake sooner: a check due in
// 5 hours sets a timer of 1 hour, and an overdue one a timer of 0. The upper limit also keeps the
// wait within an int.
void UpdaterController::scheduleAutomaticCheck(const QDateTime &due)
{
    m_nextAutomaticCheck = due;
    const qint64 wait = std::clamp(QDateTime::currentDateTimeUtc().msecsTo(due), qint64(0), longestTimerMs);
    m_automaticCheckTimer.start(int(wait));
}

void UpdaterController::automaticCheckTimerFired()
{
    if (!m_automaticChecks || !m_nextAutomaticCheck)
        return;
    // Woken by the one-hour limit rather than by the due time, so wait again for what is left.
    if (QDateTime::currentDateTimeUtc() < *m_nextAutomaticCheck) {
        scheduleAutomaticCheck(*m_nextAutomaticCheck);
        return;
    }
    // If a check is already running this returns at once, and the timer stays idle until
    // finishCheck arms it again.
    startCheck(false);
}

// The parent is replaced even when a check is already running, so the boxes of a joined check open
// on the window the user asked from.
void UpdaterController::checkForUpdates(QWidget *dialogParent)
{
    m_dialogParent = dialogParent ? dialogParent->window() : nullptr;
    startCheck(true);
}

// Returns the message to show when an address may not be read, or nothing when it may. It is asked
// for the feed address before a request and for the target of each redirect.
std::optional<QString> UpdaterController::refusalFor(const QUrl &url) const
{
    if (url.isEmpty()) {
        return tr("This copy of Scrivo was built without an update feed, so it cannot look for updates itself. "
                  "Look for a newer version where you got Scrivo.");
    }
    const bool secure = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool testLoopback = m_configuration.allowsPlainHTTPOnLoopbackForTesting && url.isValid()
        && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
    if (secure || testLoopback)
        return std::nullopt;
    return tr("The update feed address %1 is not an https address, so Scrivo does not read it. "
              "Look for a newer version where you got Scrivo.")
        .arg(url.toDisplayString());
}

// Begins a check unless one is running or, for the user, an answer is still on screen. A user's
// request during an automatic check takes that check over instead of sending another.
void UpdaterController::startCheck(bool userInitiated)
{
    if (m_reply) {
        // Already on its way: the user now sees its progress and outcome.
        if (userInitiated) {
            m_userInitiated = true;
            showProgress();
        }
        return;
    }
    // The earlier answer is brought forward instead of asking the network again.
    if (userInitiated && isShowingAnswer()) {
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }

    m_userInitiated = userInitiated;
    // An automatic check's answer belongs to no window.
    if (!userInitiated)
        m_dialogParent = nullptr;
    // A refused address ends through finishCheck like any other failure, so the user is told and
    // the next automatic check is still scheduled.
    if (const auto refusal = refusalFor(m_configuration.feedURL)) {
        finishCheck(Outcome::failed, std::nullopt, *refusal);
        return;
    }

    QNetworkRequest request(m_configuration.feedURL);
    request.setTransferTimeout(transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Scrivo/") + m_configuration.currentVersion.toString());
    // A cached copy of the feed could hide a newer release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_replyBody.clear();
    // Must be emptied for each check: replyFinished looks at it first, and a leftover reason would
    // fail the new check too.
    m_abortReason.clear();
    m_cancelledByUser = false;
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;

    // Under the policy set in the constructor, the request waits at a redirect until
    // redirectAllowed is emitted.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (const auto refusal = refusalFor(target)) {
            m_abortReason = *refusal;
            reply->abort();
            return;
        }
        emit reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_replyBody += reply->readAll();
        // The size is tested as data arrives, so an endless answer is cut off soon after 65536
        // bytes. A reason already recorded is kept.
        if (m_replyBody.size() > maximumFeedSize && m_abortReason.isEmpty()) {
            m_abortReason = tr("The update feed %1 sent more than %2 KB, which is not a feed. Try again later.")
                                .arg(m_configuration.feedURL.toDisplayString())
                                .arg(maximumFeedSize / 1024);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &UpdaterController::replyFinished);
    if (userInitiated)
        showProgress();
}

// Sorts out how the reply ended. The order matters, because a refused redirect, an oversized body,
// the user's Cancel and a timeout all end as OperationCanceledError: a recorded reason is taken
// first, then the user's cancel, and what remains is reported as the timeout.
void UpdaterController::replyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before finishCheck, so that a new check can start from then on. Deletion is deferred
    // because this runs inside the reply's own signal.
    m_reply = nullptr;
    reply->deleteLater();

    const QString feed = m_configuration.feedURL.toDisplayString();
    if (!m_abortReason.isEmpty()) {
        finishCheck(Outcome::failed, std::nullopt, m_abortReason);
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError && m_cancelledByUser) {
        finishCheck(Outcome::cancelled, std::nullopt, {});
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
            ? tr("no answer within %1 seconds").arg(transferTimeoutMs / 1000)
            : reply->errorString();
        finishCheck(Outcome::failed, std::nullopt,
                    tr("The update feed %1 could not be read (%2). Check your internet connection and try again "
                       "later.")
                        .arg(feed, reason));
        return;
    }
    // Takes whatever arrived after the last readyRead.
    m_replyBody += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer such as 204 is no network error, but it carries no feed.
    if (status != 200) {
        finishCheck(Outcome::failed, std::nullopt,
                    tr("The update feed %1 answered with HTTP status %2 instead of the feed. Try again later.")
                        .arg(feed)
                        .arg(status));
        return;
    }
    QString problem;
    const auto parsed = UpdateFeed::parse(m_replyBody, &problem);
    if (!parsed) {
        finishCheck(Outcome::failed, std::nullopt,
                    tr("The update feed %1 is not in the expected form: %2. Try again later.").arg(feed, problem));
        return;
    }
    // 1.0 and 1.0.0 are the same version.
    const bool newer = QVersionNumber::compare(parsed->version.normalized(),
                                               m_configuration.currentVersion.normalized())
        > 0;
    // Parts compare as numbers, so 1.10 is newer than 1.9. A feed that names an older version than
    // the running one counts as up to date.
    finishCheck(newer ? Outcome::updateAvailable : Outcome::upToDate, parsed, {});
}

// Closes the progress box, records the date, schedules the next check and then shows the outcome.
// An automatic check speaks up only for a new version; its failures go to the log alone.
void UpdaterController::finishCheck(Outcome outcome, const std::optional<UpdateFeed> &feed, const QString &problem)
{
    // Copied and reset first, so the next check starts as an automatic one unless the user asks
    // again.
    const bool userInitiated = m_userInitiated;
    m_userInitiated = false;
    if (m_progress) {
        // A late click on Cancel must no longer reach this object. After a real cancel m_progress
        // is already null and this block is skipped.
        m_progress->disconnect(this);
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Failed and cancelled checks leave the stored date alone, so they do not count as a check
    // after a restart.
    const bool readFeed = outcome == Outcome::updateAvailable || outcome == Outcome::upToDate;
    if (readFeed)
        UserDefaults::standard().set(lastCheckDateKey, UserDefaults::Value(now));
    if (m_automaticChecks) {
        // With an interval of 24 hours the next check comes 24 hours after a read feed but 1 hour
        // after a failure or cancel; with an interval of 10 minutes it is 10 minutes in both
        // cases.
        scheduleAutomaticCheck(readFeed ? now.addSecs(m_configuration.checkInterval.count())
                                        : now.addSecs(std::min(m_configuration.checkInterval, retryInterval).count()));
    }

    switch (outcome) {
    case Outcome::updateAvailable:
        // A user who asks is shown the new version even if it was skipped before.
        if (!userInitiated) {
            // Asked to skip this version, or the user is already looking at an answer.
            if (UserDefaults::standard().stringForKey(skippedVersionKey) == feed->version.toString() || isShowingAnswer())
                break;
        }
        showUpdateAvailable(*feed);
        break;
    case Outcome::upToDate:
        if (userInitiated) {
            showMessage(QStringLiteral("upToDate"), tr("You’re up to date!"),
                        tr("Scrivo %1 is currently the newest version available.")
                            .arg(m_configuration.currentVersion.toString()),
                        false);
        }
        break;
    case Outcome::failed:
        qCWarning(lcUpdates, "Update check failed: %s", qPrintable(problem));
        if (userInitiated)
            showMessage(QStringLiteral("updateError"), tr("Scrivo could not check for updates."), problem, true);
        break;
    case Outcome::cancelled:
        break;
    }
}

bool UpdaterController::isShowingAnswer() const
{
    return m_dialog && m_dialog->isVisible();
}

// Builds a box that does not block the program and deletes itself once finished; callers show it
// and get the user's choice through signals.
QMessageBox *UpdaterController::makeDialog(const QString &name)
{
    auto *box = new QMessageBox(m_dialogParent);
    box->setObjectName(name);
    box->setWindowTitle(tr("Software Update"));
    // Messages can contain addresses and error strings from outside, so any tags in them are shown
    // as written.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setModal(false);
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    return box;
}

// Creates the box only if none is open, so asking again during a check brings the same one
// forward.
void UpdaterController::showProgress()
{
    if (!m_progress) {
        QMessageBox *box = makeDialog(QStringLiteral("checkingForUpdates"));
        box->setIcon(QMessageBox::NoIcon);
        box->setText(tr("Checking for updates…"));
        QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
        // Escape counts as a press of Cancel.
        box->setEscapeButton(cancel);
        connect(box, &QMessageBox::buttonClicked, this, [this] {
            // The click closes the box, which then deletes itself, so finishCheck must not handle
            // it again. The cancel flag is set before the abort because replyFinished reads it.
            m_progress = nullptr;
            m_cancelledByUser = true;
            if (m_reply)
                m_reply->abort();
        });
        m_progress = box;
    }
    m_progress->show();
    m_progress->raise();
    m_progress->activateWindow();
}

void UpdaterController::showUpdateAvailable(const UpdateFeed &feed)
{
    QMessageBox *box = makeDialog(QStringLiteral("updateAvailable"));
    box->setIcon(QMessageBox::Information);
    box->setText(tr("A new version of Scrivo is available!"));
    box->setInformativeText(tr("Scrivo %1 is now available—you have %2. Would you like to open its release page?")
                                .arg(feed.version.toString(), m_configuration.currentVersion.toString()));
    QPushButton *open = box->addButton(tr("Open Release Page"), QMessageBox::AcceptRole);
    QPushButton *later = box->addButton(tr("Remind Me Later"), QMessageBox::RejectRole);
    QPushButton *skip = box->addButton(tr("Skip This Version"), QMessageBox::DestructiveRole);
    box->setDefaultButton(open);
    box->setEscapeButton(later);
    // Copied for the click handler, which runs long after the feed passed in is gone.
    const QUrl page = feed.releasePage;
    const QString version = feed.version.toString();
    // Remind Me Later stores nothing, so a later automatic check offers the version again.
    // Skipping 1.3.0 silences automatic checks for that version only, and 1.3.1 would still be
    // offered.
    connect(box, &QMessageBox::buttonClicked, this, [this, open, skip, page, version](QAbstractButton *button) {
        if (button == open)
            openReleasePage(page);
        else if (button == skip)
            UserDefaults::standard().setString(skippedVersionKey, version);
    });
    // Remembered so that isShowingAnswer can hold back a second answer while this one is visible.
    m_dialog = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void UpdaterController::showMessage(const QString &name, const QString &text, const QString &informativeText,
                                    bool warning)
{
    QMessageBox *box = makeDialog(name);
    box->setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box->setText(text);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    m_dialog = box;
    box->show();
    box->raise();
    box->activateWindow();
}

// If the desktop cannot open the page, its address is shown instead, in a box whose text can be
// selected and copied.
void UpdaterController::openReleasePage(const QUrl &page)
{
    if (QDesktopServices::openUrl(page))
        return;
    qCWarning(lcUpdates, "The release page %s could not be opened.", qPrintable(page.toDisplayString()));
    showMessage(QStringLiteral("releasePageError"), tr("Scrivo could not open the release page."),
                tr("Open %1 in your web browser to get the new version.").arg(page.toDisplayString()), true);
}
