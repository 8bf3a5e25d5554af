#pragma once

#include "Platform/Vision/TextRecognizer.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A small pool of warm recognition engines that read one image together: one
// engine's layout pass finds the text lines on the prepared image, the lines
// are mended (TextColumnFinder) and put in reading order (TextReadingOrder),
// then every engine that is loaded takes the next line, or piece of one,
// still unread until none is left, and the lines are joined in reading
// order. Each engine lives on a thread of its own.
//
// The first engine stays loaded for the life of the pool; the others are
// released after a spell without requests, since each holds its own copy of
// the language data, and the heaps are trimmed then. An engine that fails to
// load leaves the work to those that did; only when none loads does a
// request fail, with the first engine's error.
//
// recognize() may be called from several threads at once: every request
// keeps its own lines, and engines serve requests in the order they came.
class TextRecognizerPool
{
public:
    // More engines add memory faster than they save time: the layout pass
    // and the longest line do not get shorter.
    static constexpr int maximumSize = 8;
    static constexpr std::chrono::milliseconds defaultIdleRelease{30'000};
    // The processors this process may run on, at most maximumSize, at least 1.
    static int defaultSize();

    // Loads one engine (index 0 is the first); the default starts it with its
    // language data. Tests stand in a failure here. Runs on the engine's thread.
    using Loader = std::function<std::optional<ScrivoError>(TextRecognizer &engine, int index)>;

    explicit TextRecognizerPool(int size = defaultSize(), std::chrono::milliseconds idleRelease = defaultIdleRelease,
                                Loader loader = {});
    ~TextRecognizerPool();
    TextRecognizerPool(const TextRecognizerPool &) = delete;
    TextRecognizerPool &operator=(const TextRecognizerPool &) = delete;

    int size() const { return m_size; }

    // Loads, each on its own thread, every engine that is not loaded, and
    // returns at once. Counts as use: the release waits for a new spell.
    void warmUp();

    // Reads the image at the level; blocks until the lines are read. Never
    // throws: every failure is the result's error.
    TextRecognizer::Result recognize(const QImage &image, TextRecognizer::Level level);

    // Engines loaded now.
    int loadedEngineCount() const;

private:
    struct Engine;
    struct Request;

    Engine &engineAt(int index);
    std::optional<ScrivoError> load(Engine &engine);
    void serve(Engine &engine, const std::shared_ptr<Request> &request);
    void releaseWhenIdle();
    static QList<TextRecognizer::Line> joinedPieces(const Request &request);

    const int m_size;
    const std::chrono::milliseconds m_idleRelease;
    const Loader m_loader;

    mutable std::mutex m_mutex;
    std::condition_variable m_idleChanged;
    // Slots 1 and up are empty while released.
    std::vector<std::unique_ptr<Engine>> m_engines;
    int m_activeRequests = 0;
    std::chrono::steady_clock::time_point m_lastUse;
    // Used since the last release: a spell without use releases again.
    bool m_usedSinceRelease = false;
    bool m_stopping = false;
    std::thread m_releaser;
};
