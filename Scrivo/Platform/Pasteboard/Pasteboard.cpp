#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

Pasteboard &Pasteboard::general()
{
    static Pasteboard shared;
    return shared;
}

void Pasteboard::clearContents()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

bool Pasteboard::setString(const QString &text)
{
    auto *item = new QMimeData;
    item->setText(text);
    return writeItem(item);
}

bool Pasteboard::writeItem(QMimeData *item)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(item, QClipboard::Clipboard);
    // On X11 a write took effect when we own the selection; other platforms
    // answer with the data now offered.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return clipboard->ownsClipboard();
    return clipboard->mimeData(QClipboard::Clipboard) == item;
}

std::optional<QString> Pasteboard::string() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool Pasteboard::isMarkedSecret() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}
