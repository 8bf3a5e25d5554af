#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

Pasteboard &Pasteboard::general()
{
    static Pasteboard shared;
    return shared;
}

Pasteboard::Pasteboard()
{
    // On X11 Qt learns of other programs' copies through XFixes selection
    // events and reports them here, as it does our own writes.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::clipboard(),
                     [this](QClipboard::Mode mode) {
                         if (mode == QClipboard::Clipboard)
                             ++m_changeCount;
                     });
}

quint64 Pasteboard::changeCount() const
{
    return m_changeCount;
}

void Pasteboard::clearContents()
{
    ++m_changeCount;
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
    // Counted here as well: whether the platform reports our own writes varies.
    ++m_changeCount;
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
