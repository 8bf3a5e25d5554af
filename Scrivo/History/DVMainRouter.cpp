#include "DVMainRouter.h"

#include "AppDelegate.h"
#include "History/ClipboardMonitor.h"
#include "History/HistoryOperations.h"
#include "History/HistoryStore.h"
#include "Platform/Logging/StandardOutput.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariant>

namespace {

// The copied text, kept exactly, rides along as the item's data; the text
// shown is made safe for a menu (no mnemonics, no shortcut column).
QString shownText(QString title)
{
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return title;
}

}

DVMainRouter::DVMainRouter(QObject *parent)
    : QObject(parent)
{
}

QString DVMainRouter::itemTitle(const QAction *item)
{
    const QVariant title = item->data();
    if (title.typeId() == QMetaType::QString)
        return title.toString();
    QString text = item->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

void DVMainRouter::checkClipboard()
{
    QMenu *menu = statusItem ? statusItem->contextMenu() : nullptr;
    if (!menu || !persistentContainer)
        return;
    HistoryStore &store = *persistentContainer;
    Pasteboard &pasteboard = Pasteboard::general();
    const std::optional<QString> text = pasteboard.string();
    if (!text)
        return;
    // A password manager's secret is neither shown in the menu nor stored.
    if (pasteboard.isMarkedSecret())
        return;
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (!item->isSeparator() && ClipboardMonitor::isSameText(itemTitle(item), *text))
            return;
    }

    addMenuItem(*text);
    if (text->isEmpty())
        return;

    SBMenuItem record;
    record.title = *text;
    record.copiedDate = QDateTime::currentDateTimeUtc();
    store.insert(record);
    std::optional<ScrivoError> error = store.save();
    if (!error)
        error = trimHistory(store);
    if (error) {
        StandardOutput::printLine(QStringLiteral("Failed to save or purge items: ") + error->localizedDescription);
        return;
    }
    StandardOutput::printLine(QStringLiteral("Item saved successfully and history trimmed to max: ")
                              + QString::number(HistoryOperations::keptItemCount()));
}

void DVMainRouter::addMenuItem(const QString &title)
{
    QMenu *menu = statusItem ? statusItem->contextMenu() : nullptr;
    if (!menu)
        return;
    auto *item = new QAction(shownText(title), menu);
    item->setData(title);
    // An item without a target sends its message up to the application's
    // delegate, whose answer to "checkClipboard" is a poll of the clipboard.
    connect(item, &QAction::triggered, item, [] {
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->checkClipboard();
    });
    menu->addAction(item);
}

void DVMainRouter::appDidTerminate()
{
    if (clipboardTimer)
        clipboardTimer->stop();
    clipboardTimer = nullptr;
}

std::optional<ScrivoError> DVMainRouter::trimHistory(HistoryStore &store)
{
    // The same rule as the application's own saves.
    return HistoryOperations::purgeExcessItems(store);
}
