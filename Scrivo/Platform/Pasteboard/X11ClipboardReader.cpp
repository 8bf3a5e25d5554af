/*
 * Reads the clipboard's text over an X connection of its own, on a serial queue, so that a silent
 * owner holds up only that queue. read() queues readNow(), which connects if needed and asks for
 * the types on offer, the secret hint and then the text, each through convert(). That passes to
 * receiveIncrementally() when the owner sends its answer in pieces. Both wait in waitForEvent(),
 * which ends at a match, a deadline, a broken connection or the destructor's wake-up. Connection,
 * window and atoms belong to the queue's work; the destructor touches them only after dropping the
 * queue.
 */
#include "X11ClipboardReader.h"

#include "Platform/Dispatch/SerialQueue.h"

#include <QList>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The owner writes the answer into this property of our window.
constexpr char kPropertyName[] = "SCRIVO_CLIPBOARD";
constexpr char kSecretHint[] = "x-kde-passwordManagerHint";

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    // Asks and waits in one go, so each atom costs a round trip. The 0 has the server create a
    // name it does not know yet; a failed request gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}

// Filled by position in connectIfNeeded(), so the order here must match the order of the intern()
// calls there.
struct X11ClipboardReader::Atoms {
    xcb_atom_t clipboard, targets, incr, property, utf8String, textPlainUtf8, textPlain, text, secretHint;
};

// With refused the owner gave nothing for this one target and others may still be tried. data and
// type count only with received: a transfer that times out halfway leaves a part of the text in
// data.
struct X11ClipboardReader::Conversion {
    enum class Status { received, refused, timedOut, stopped, broken } status = Status::broken;
    QByteArray data;
    xcb_atom_t type = XCB_ATOM_NONE;
};

X11ClipboardReader::X11ClipboardReader(QObject *parent)
    : QObject(parent)
    , m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.halvern.scrivo.clipboard-reader")))
{
}

X11ClipboardReader::~X11ClipboardReader()
{
    // Set before the wake-up is written, so that a wait woken by it finds the flag. Nobody reads
    // the eventfd, so it stays readable and later polls return at once too.
    m_stopping = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    // The queue's work uses the connection and the wake descriptor, so the queue goes before
    // either is closed.
    m_queue.reset();
    disconnect();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void X11ClipboardReader::read(std::function<void(const PasteboardReading &)> done)
{
    m_queue->async([this, done = std::move(done)] {
        if (m_stopping)
            return;
        const PasteboardReading reading = readNow();
        if (m_stopping)
            return;
        // Runs done on the thread this object lives on. A call still pending when the reader is
        // destroyed is dropped with it.
        QMetaObject::invokeMethod(this, [done, reading] { done(reading); }, Qt::QueuedConnection);
    });
}

bool X11ClipboardReader::connectIfNeeded(QString *problem)
{
    // Later reads share one connection. An xcb connection in error never recovers, so it is
    // replaced.
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnect();
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (const int error = xcb_connection_has_error(m_connection)) {
        *problem = QStringLiteral("the X display could not be reached (xcb error %1)").arg(error);
        // xcb_connect() returns an object even when it fails, and that too must be released.
        disconnect();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Screen 1 of two takes one step and leaves rem at 1; screen 2 of two would bring rem to 0,
    // which is reported below.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        *problem = QStringLiteral("the X display has no screen %1").arg(screenNumber);
        disconnect();
        return false;
    }
    m_root = it.data->root;
    replaceWindow();
    m_atoms = std::make_unique<Atoms>(Atoms{
        intern(m_connection, "CLIPBOARD"),
        intern(m_connection, "TARGETS"),
        intern(m_connection, "INCR"),
        intern(m_connection, kPropertyName),
        intern(m_connection, "UTF8_STRING"),
        intern(m_connection, "text/plain;charset=utf-8"),
        intern(m_connection, "text/plain"),
        intern(m_connection, "TEXT"),
        intern(m_connection, kSecretHint),
    });
    // intern() hides its failures, so a connection lost during the set-up shows only here.
    if (xcb_connection_has_error(m_connection)) {
        *problem = QStringLiteral("the X connection broke while it was being set up");
        disconnect();
        return false;
    }
    return true;
}

void X11ClipboardReader::replaceWindow()
{
    if (m_window)
        xcb_destroy_window(m_connection, m_window);
    // A fresh id also makes convert() pass over a late answer, which still names the old window as
    // requestor.
    m_window = xcb_generate_id(m_connection);
    // Property changes tell us when the next piece of a large text has arrived.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped: the window only receives answers and holds the property. An input-only window
    // must have depth and border 0, and XCB_COPY_FROM_PARENT is 0 as depth.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
}

void X11ClipboardReader::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    // The server destroys the window when the connection closes, so forgetting the id is enough.
    m_window = 0;
    m_atoms.reset();
}

PasteboardReading X11ClipboardReader::readNow()
{
    PasteboardReading reading;
    if (!connectIfNeeded(&reading.problem)) {
        reading.outcome = PasteboardReading::Outcome::failed;
        return reading;
    }
    // One limit for all conversions of this read. answerTimeout bounds each single wait within it,
    // so an owner that keeps sending slowly is still cut off.
    m_readDeadline = Clock::now() + readLimit;
    // True means that the read is over and reading already holds the outcome.
    auto unanswered = [this, &reading](const Conversion &conversion) {
        switch (conversion.status) {
        case Conversion::Status::timedOut:
        case Conversion::Status::stopped:
            reading.outcome = PasteboardReading::Outcome::ownerDidNotAnswer;
            // The owner may still answer one day: into a window that is gone by then.
            replaceWindow();
            return true;
        case Conversion::Status::broken:
            reading.outcome = PasteboardReading::Outcome::failed;
            reading.problem = QStringLiteral("the X connection broke during the read");
            return true;
        case Conversion::Status::received:
        case Conversion::Status::refused:
            return false;
        }
        return false;
    };

    // The types on offer, in the owner's words.
    const Conversion targets = convert(m_atoms->targets);
    if (unanswered(targets))
        return reading;
    QList<xcb_atom_t> offered;
    if (targets.status == Conversion::Status::received && targets.type == XCB_ATOM_ATOM) {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targets.data.constData());
        // An atom takes four bytes: 12 bytes give three atoms, and a remainder under four is
        // ignored.
        for (qsizetype i = 0; i < targets.data.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
            offered.append(atoms[i]);
    } else {
        // An owner that cannot list its types may still have text.
        offered = {m_atoms->utf8String, XCB_ATOM_STRING};
    }

    if (offered.contains(m_atoms->secretHint)) {
        const Conversion hint = convert(m_atoms->secretHint);
        if (unanswered(hint))
            return reading;
        // A refused hint or any other value counts as not marked, and the read goes on to the
        // text.
        if (hint.status == Conversion::Status::received && hint.data.trimmed() == "secret") {
            reading.markedSecret = true;
            return reading;
        }
    }

    // Our order decides, not the owner's: when STRING and UTF8_STRING are both offered,
    // UTF8_STRING is asked first, as STRING holds only Latin-1. A refused type leads on to the
    // next.
    for (const xcb_atom_t target : {m_atoms->utf8String, m_atoms->textPlainUtf8, m_atoms->textPlain,
                                    xcb_atom_t(XCB_ATOM_STRING), m_atoms->text}) {
        if (target == XCB_ATOM_NONE || !offered.contains(target))
            continue;
        Conversion text = convert(target);
        if (unanswered(text))
            return reading;
        if (text.status != Conversion::Status::received)
            continue;
        // Some programs end the text with a NUL byte.
        if (text.data.endsWith('\0'))
            text.data.chop(1);
        // Decoded by the type that came back, not the one asked for: a request for TEXT may be
        // answered with STRING.
        reading.text = text.type == XCB_ATOM_STRING ? QString::fromLatin1(text.data) : QString::fromUtf8(text.data);
        return reading;
    }
    // No usable type, or all refused: the outcome stays answered, with no text.
    return reading;
}

X11ClipboardReader::Conversion X11ClipboardReader::convert(uint32_t target)
{
    Conversion result;
    xcb_connection_t *c = m_connection;
    // Clears what an earlier conversion may have left, so that it is not read as this answer.
    xcb_delete_property(c, m_window, m_atoms->property);
    xcb_convert_selection(c, m_window, m_atoms->clipboard, target, m_atoms->property, XCB_CURRENT_TIME);
    // xcb only buffers requests and polling for events does not send them; without the flush the
    // wait would run out unanswered.
    xcb_flush(c);

    void *event = nullptr;
    const xcb_window_t window = m_window;
    const xcb_atom_t selection = m_atoms->clipboard;
    const bool notified = waitForEvent(
        [window, selection, target](const void *e) {
            const auto *generic = static_cast<const xcb_generic_event_t *>(e);
            // The top bit marks an event sent by another client, as this one usually is: 31 then
            // arrives as 159.
            if ((generic->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
                return false;
            const auto *notify = static_cast<const xcb_selection_notify_event_t *>(e);
            return notify->requestor == window && notify->selection == selection && notify->target == target;
        },
        std::min(Clock::now() + answerTimeout, m_readDeadline), &event);
    if (!notified) {
        // The wait says only that nothing came, so the cause is worked out here; stopping comes
        // first, then a broken connection.
        result.status = m_stopping ? Conversion::Status::stopped
            : xcb_connection_has_error(c) ? Conversion::Status::broken
                                          : Conversion::Status::timedOut;
        return result;
    }
    const xcb_atom_t property = static_cast<xcb_selection_notify_event_t *>(event)->property;
    free(event);
    // The server answers like this as well when nobody owns the clipboard, so an empty clipboard
    // ends as answered without text.
    if (property == XCB_ATOM_NONE) {
        result.status = Conversion::Status::refused;
        return result;
    }

    // Read and delete in one step; deleting an INCR property asks for the first piece.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
    if (!reply) {
        result.status = xcb_connection_has_error(c) ? Conversion::Status::broken : Conversion::Status::refused;
        return result;
    }
    const xcb_atom_t type = reply->type;
    QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    // The value of an INCR property is just a lower bound for the size, so it is dropped.
    if (type == m_atoms->incr)
        return receiveIncrementally();
    result.status = type == XCB_ATOM_NONE ? Conversion::Status::refused : Conversion::Status::received;
    result.type = type;
    result.data = std::move(value);
    return result;
}

X11ClipboardReader::Conversion X11ClipboardReader::receiveIncrementally()
{
    Conversion result;
    xcb_connection_t *c = m_connection;
    const xcb_window_t window = m_window;
    const xcb_atom_t property = m_atoms->property;
    for (;;) {
        void *event = nullptr;
        // The notice for the INCR property itself came before the selection notice and was
        // discarded by the wait in convert(), so the first match here is the first piece.
        const bool arrived = waitForEvent(
            [window, property](const void *e) {
                const auto *generic = static_cast<const xcb_generic_event_t *>(e);
                if ((generic->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *notify = static_cast<const xcb_property_notify_event_t *>(e);
                // Our own deleting reads raise this event too, with the deleted state, and must
                // not count as a piece.
                return notify->window == window && notify->atom == property
                    && notify->state == XCB_PROPERTY_NEW_VALUE;
            },
            // Every piece that arrives renews the owner's time to answer.
            std::min(Clock::now() + answerTimeout, m_readDeadline), &event);
        free(event);
        if (!arrived) {
            result.status = m_stopping ? Conversion::Status::stopped
                : xcb_connection_has_error(c) ? Conversion::Status::broken
                                              : Conversion::Status::timedOut;
            return result;
        }
        // Deleting the property asks the owner for the next piece, and happens only when the whole
        // value was read. The length counts units of four bytes: 1073741823 of them make
        // 4294967292 bytes, just within 32 bits.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
        if (!reply) {
            result.status = Conversion::Status::broken;
            return result;
        }
        const int length = xcb_get_property_value_length(reply);
        if (result.type == XCB_ATOM_NONE)
            result.type = reply->type;
        // Kept as bytes until the end, since a UTF-8 character may be split between two pieces.
        result.data.append(static_cast<const char *>(xcb_get_property_value(reply)), length);
        free(reply);
        // An empty piece ends the transfer.
        if (length == 0) {
            result.status = Conversion::Status::received;
            return result;
        }
    }
}

bool X11ClipboardReader::waitForEvent(const std::function<bool(const void *)> &wanted, Clock::time_point deadline,
                                      void **event)
{
    xcb_connection_t *c = m_connection;
    for (;;) {
        // The queue is emptied before sleeping, because xcb may already have read events off the
        // socket that poll() would not see. An answer already here also counts after the deadline.
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            // A match passes to the caller, who frees it; other events are freed here and cannot
            // be found by a later wait.
            if (wanted(e)) {
                *event = e;
                return true;
            }
            free(e);
        }
        if (m_stopping || xcb_connection_has_error(c))
            return false;
        // Rounded down to whole milliseconds: 0.6 ms left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // poll() skips a negative descriptor, so without an eventfd reads still work, but stopping
        // is noticed only when this poll returns.
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            return false;
    }
}
