#pragma once

#include "PasteboardReading.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SerialQueue;
struct xcb_connection_t;

// Reads the CLIPBOARD selection's plain text from the program that owns it,
// on a worker thread with an X connection of its own, so that an owner that
// is frozen or slow never holds up the GUI thread. Each wait for the owner
// is bounded (answerTimeout, renewed by every piece of a large text that
// arrives), and so is a whole read (readLimit).
class X11ClipboardReader : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds answerTimeout{1000};
    static constexpr std::chrono::milliseconds readLimit{10000};

    explicit X11ClipboardReader(QObject *parent = nullptr);
    // Ends a read in progress at once; its answer is dropped.
    ~X11ClipboardReader() override;

    // Reads are served one after another. done runs on this object's thread,
    // once per read, unless the reader is destroyed first.
    void read(std::function<void(const PasteboardReading &)> done);

private:
    struct Atoms;
    struct Conversion;

    PasteboardReading readNow();
    bool connectIfNeeded(QString *problem);
    void replaceWindow();
    void disconnect();
    Conversion convert(uint32_t target);
    Conversion receiveIncrementally();
    bool waitForEvent(const std::function<bool(const void *)> &wanted, std::chrono::steady_clock::time_point deadline,
                      void **event);

    std::atomic<bool> m_stopping{false};
    int m_wakeFd = -1;
    // Worker thread only.
    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_window = 0;
    std::unique_ptr<Atoms> m_atoms;
    std::chrono::steady_clock::time_point m_readDeadline;
    // Last: destroyed, and so joined, first.
    std::unique_ptr<SerialQueue> m_queue;
};
