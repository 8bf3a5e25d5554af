#pragma once

#include "Capture/ScrivoError.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class HistoryStore;
class QAction;
class QSystemTrayIcon;
class QTimer;

// The older clipboard history: each new plain text copied anywhere becomes an
// item of the status item's menu and, when not empty, a history record. Kept
// for interface files; the application itself records copies through
// ClipboardMonitor. Whoever creates a router sets its three fields and drives
// checkClipboard() from the timer; the router owns none of them. Main thread only.
class DVMainRouter : public QObject
{
    Q_OBJECT

public:
    explicit DVMainRouter(QObject *parent = nullptr);

    // The tray icon whose menu lists the copied texts.
    QPointer<QSystemTrayIcon> statusItem;
    QPointer<QTimer> clipboardTimer;
    // The history store; must outlive the router.
    HistoryStore *persistentContainer = nullptr;

    // One poll of the clipboard.
    Q_INVOKABLE void checkClipboard();
    // Appends an item titled with the text to the status item's menu. Items
    // carry no key equivalent: a menu opened from the tray does not take one.
    Q_INVOKABLE void addMenuItem(const QString &title);
    // Stops the timer for good.
    Q_INVOKABLE void appDidTerminate();

    // The copied text an item of the menu stands for.
    static QString itemTitle(const QAction *item);

private:
    static std::optional<ScrivoError> trimHistory(HistoryStore &store);
};
