#pragma once

#include "Platform/Updates/UpdateFeed.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <optional>

class QMessageBox;
class QWidget;

// Looks for a newer Scrivo in the update feed and, when there is one, offers
// to open its release page. Nothing is ever downloaded or run. Checks run on
// their own schedule while automatic checks are on, and whenever the user
// asks; only a check the user asked for reports "up to date" and failures.
// Main thread only.
class UpdaterController : public QObject
{
    Q_OBJECT

public:
    struct Configuration
    {
        // Must be https. Empty when the build names no feed.
        QUrl feedURL;
        QVersionNumber currentVersion;
        std::chrono::seconds checkInterval = std::chrono::hours(24);
        // Start-up is left alone for this long before the first automatic check.
        std::chrono::milliseconds firstCheckDelay = std::chrono::minutes(1);
        // Tests only: lets a plain-http feed on the loopback interface through.
        bool allowsPlainHTTPOnLoopbackForTesting = false;

        // The feed and version this build was configured with.
        static Configuration fromBuild();
    };

    // The updater runs from here on; automatic checks are on until switched off.
    explicit UpdaterController(Configuration configuration, QObject *parent = nullptr);
    ~UpdaterController() override;

    bool automaticallyChecksForUpdates() const { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled);
    // A check the user asked for: its progress and outcome are always shown,
    // as dialogs of the window of `dialogParent` when one is given, so that
    // they open above the window the user asked from.
    void checkForUpdates(QWidget *dialogParent = nullptr);

    // When the next automatic check is due; none while automatic checks are off
    // or the build names no feed.
    std::optional<QDateTime> nextAutomaticCheckDate() const { return m_nextAutomaticCheck; }
    bool isChecking() const { return m_reply != nullptr; }

    // The updater's own records in the user defaults.
    static const QString lastCheckDateKey;
    static const QString skippedVersionKey;

private:
    enum class Outcome { updateAvailable, upToDate, failed, cancelled };

    void scheduleAutomaticCheck(const QDateTime &due);
    void automaticCheckTimerFired();
    void startCheck(bool userInitiated);
    void replyFinished();
    void finishCheck(Outcome outcome, const std::optional<UpdateFeed> &feed, const QString &problem);
    // The reason a feed address is refused, or nothing when it may be read.
    std::optional<QString> refusalFor(const QUrl &url) const;

    void showProgress();
    void showUpdateAvailable(const UpdateFeed &feed);
    void showMessage(const QString &name, const QString &text, const QString &informativeText, bool warning);
    QMessageBox *makeDialog(const QString &name);
    bool isShowingAnswer() const;
    void openReleasePage(const QUrl &page);

    Configuration m_configuration;
    QDateTime m_startDate;
    QNetworkAccessManager m_network;
    QTimer m_automaticCheckTimer;
    bool m_automaticChecks = true;
    std::optional<QDateTime> m_nextAutomaticCheck;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_replyBody;
    // Why the running check was ended early: a refused redirect or an oversized answer.
    QString m_abortReason;
    bool m_cancelledByUser = false;
    bool m_userInitiated = false;
    // The window the user asked from, while the answer to that check is shown.
    QPointer<QWidget> m_dialogParent;
    QPointer<QMessageBox> m_progress;
    QPointer<QMessageBox> m_dialog;
};
