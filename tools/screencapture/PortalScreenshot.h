#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <utility>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// The Wayland picker: asks the desktop's screenshot portal for an interactive
// screenshot and copies the picture it saved to the output path. The portal
// shows its own selection; a refusal or a dismissal is a cancellation.
class PortalScreenshot : public QObject
{
    Q_OBJECT
public:
    explicit PortalScreenshot(QString outputPath);

    // Returns false with a message when the portal cannot be asked at all;
    // otherwise the outcome arrives through finished().
    bool start(QString *errorMessage);

signals:
    // With ExitStatus's values; errorMessage is empty unless it failed.
    void finished(int exitStatus, const QString &errorMessage);

private slots:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);

private:
    void onCallReturned(QDBusPendingCallWatcher *watcher);
    void handleAnswer(uint response, const QVariantMap &results);
    void stopListening();
    void end(int exitStatus, const QString &errorMessage = QString());

    QString m_outputPath;
    // Ours: first the path the portal should use, then the one it replied with.
    QString m_requestPath;
    bool m_callReturned = false;
    bool m_listening = false;
    // Answers on other paths before the reply named ours.
    QHash<QString, std::pair<uint, QVariantMap>> m_earlyAnswers;
    QDBusServiceWatcher *m_portalWatcher = nullptr;
    bool m_ended = false;
};
