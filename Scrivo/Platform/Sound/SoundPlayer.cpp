/*
 * Starts sounds through one libcanberra context, made on first use, and keeps the ids of those
 * that have not ended. Both public play calls end in play(), which records an id and starts the
 * sound; soundEnded() later removes the id and wakes waitForFinished(). The end callback can come
 * from another thread, so the set of ids is touched only under m_mutex. The context and the id
 * counter have no lock, so playing calls must not overlap.
 */
#include "SoundPlayer.h"

#include "Platform/Logging/LogCategories.h"

#include <QFileInfo>

#include <canberra.h>
#include <chrono>

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer()
{
    // Destroying the context stops what still plays; its end callbacks run
    // here, while the object is still whole.
    if (m_context)
        ca_context_destroy(m_context);
}

bool SoundPlayer::ensureContext()
{
    if (m_context)
        return true;
    // Kept in a local until every step has succeeded, so m_context is either null or an opened
    // context.
    ca_context *context = nullptr;
    int error = ca_context_create(&context);
    if (error == CA_SUCCESS)
        error = ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Scrivo", CA_PROP_APPLICATION_ID,
                                        "com.halvern.scrivo", nullptr);
    if (error == CA_SUCCESS)
        error = ca_context_open(context);
    if (error != CA_SUCCESS) {
        // No audio device or sound server: stay silent and try again next time.
        qCDebug(lcSound, "No sound output: %s", ca_strerror(error));
        if (context)
            ca_context_destroy(context);
        return false;
    }
    m_context = context;
    return true;
}

bool SoundPlayer::playEvent(const QString &eventId, const QString &description)
{
    return play(CA_PROP_EVENT_ID, eventId.toUtf8(), description);
}

bool SoundPlayer::playFile(const QString &path, const QString &description)
{
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcSound, "The sound file %s is missing.", qPrintable(path));
        return false;
    }
    return play(CA_PROP_MEDIA_FILENAME, QFileInfo(path).absoluteFilePath().toLocal8Bit(), description);
}

bool SoundPlayer::play(const char *property, const QByteArray &value, const QString &description)
{
    if (!ensureContext())
        return false;
    ca_proplist *properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS)
        return false;
    ca_proplist_sets(properties, property, value.constData());
    if (!description.isEmpty())
        ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, description.toUtf8().constData());

    const uint32_t id = m_nextId++;
    {
        // The id goes in before the sound starts: a callback that came first would find nothing to
        // erase, and the id would then stay in the set for good. The lock is released before the
        // library is called, because a callback run inside that call takes the same mutex.
        std::lock_guard lock(m_mutex);
        m_playing.insert(id);
    }
    const int error = ca_context_play_full(m_context, id, properties, &SoundPlayer::soundEnded, this);
    ca_proplist_destroy(properties);
    if (error != CA_SUCCESS) {
        // Whether the end callback also runs for a sound that never started is
        // up to the driver; forgetting the id twice is harmless.
        forget(id);
        qCDebug(lcSound, "Sound %s not played: %s", value.constData(), ca_strerror(error));
        return false;
    }
    return true;
}

void SoundPlayer::soundEnded(ca_context *, uint32_t id, int, void *userData)
{
    static_cast<SoundPlayer *>(userData)->forget(id);
}

void SoundPlayer::forget(uint32_t id)
{
    {
        std::lock_guard lock(m_mutex);
        m_playing.erase(id);
    }
    // Notified after the lock is gone, so that a woken waiter does not block on it at once.
    m_ended.notify_all();
}

bool SoundPlayer::waitForFinished(int msecs)
{
    // The condition is checked before sleeping and after each wake-up: with nothing playing this
    // returns true at once, and with msecs 0 it only reports the present state.
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(msecs), [this] { return m_playing.empty(); });
}
