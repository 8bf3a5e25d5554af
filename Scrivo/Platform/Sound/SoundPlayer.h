#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

struct ca_context;

// Plays short sounds through libcanberra: a sound of the user's sound theme by
// its event id, or a sound file. Without an audio device, a sound server or the
// sound itself nothing is heard and nothing fails; the reason is logged.
class SoundPlayer
{
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    // Returns whether the sound started.
    bool playEvent(const QString &eventId, const QString &description = QString());
    bool playFile(const QString &path, const QString &description = QString());

    // Waits until every sound started here has ended, at most msecs; returns
    // whether they all have.
    bool waitForFinished(int msecs);

private:
    bool play(const char *property, const QByteArray &value, const QString &description);
    bool ensureContext();
    void forget(uint32_t id);
    static void soundEnded(ca_context *context, uint32_t id, int errorCode, void *userData);

    ca_context *m_context = nullptr;
    uint32_t m_nextId = 1;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::set<uint32_t> m_playing;
};
