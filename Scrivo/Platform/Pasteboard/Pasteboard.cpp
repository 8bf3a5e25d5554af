#include "Pasteboard.h"

#include "X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString kSecretHint = QStringLiteral("x-kde-passwordManagerHint");

bool isSecret(const QMimeData *data)
{
    return data && data->data(kSecretHint).trimmed() == "secret";
}

}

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

void Pasteboard::readString(QObject *context, std::function<void(const PasteboardReading &)> done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QPointer<QObject> guard(context);
    auto deliver = [guard, done = std::move(done)](const PasteboardReading &reading) {
        if (guard)
            done(reading);
    };
    // Our own data is at hand. Off X11 Qt's clipboard is the only way in;
    // on Wayland Qt itself gives up on an owner silent for a second. The
    // answer is put off either way, so that it always arrives the same way.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsClipboard()) {
        QMetaObject::invokeMethod(clipboard, [deliver, reading = readOwnData()] { deliver(reading); },
                                  Qt::QueuedConnection);
        return;
    }
    // Lives as long as the application, which ends it before its X connection closes.
    if (!m_reader)
        m_reader = new X11ClipboardReader(clipboard);
    m_reader->read(deliver);
}

PasteboardReading Pasteboard::readOwnData() const
{
    PasteboardReading reading;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (isSecret(data))
        reading.markedSecret = true;
    else if (data && data->hasText())
        reading.text = data->text();
    return reading;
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
    return isSecret(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}
