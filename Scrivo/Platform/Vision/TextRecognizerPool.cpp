/*
 * Reads the text of one image with several engines at once, each confined to its own serial queue.
 * recognize() prepares the image, queues serve() on the engines and blocks until the shared
 * Request is complete. Once an engine has loaded, one finds the lines, and those ready take pieces
 * from a common counter until none is left; joinedPieces() then puts the readings back together.
 * m_mutex guards the engine slots and the usage bookkeeping, while each request's own mutex guards
 * its progress. A separate thread drops the engines beyond the first after an idle spell.
 */
#include "TextRecognizerPool.h"

#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Vision/TextColumnFinder.h"
#include "Platform/Vision/TextReadingOrder.h"

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <malloc.h>
#include <mutex>
#include <sched.h>

namespace {

// The engine's library may run parts of each reading on OpenMP threads of its
// own. With several engines reading at once those threads only compete for
// the same cores, and their busy waiting at every step starves the engines
// (four engines took seven to ten times as long as one). The setting belongs to the calling
// thread, so each engine's thread makes it for itself.
void keepThisThreadsEngineToOneThread()
{
    using SetMaxActiveLevels = void (*)(int);
    // Looked up by name at run time, so nothing here links against OpenMP; without such a function
    // in the process the call is skipped. Zero active levels makes parallel regions run on the
    // calling thread alone.
    static const auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (set)
        set(0);
}

}

struct TextRecognizerPool::Engine {
    explicit Engine(int index)
        : index(index)
        , queue(std::make_unique<SerialQueue>(QStringLiteral("com.halvern.scrivo.text-recognition.engine-%1").arg(index)))
    {
    }
    // The queue finishes what it holds before the engine goes.
    ~Engine() { queue.reset(); }

    const int index;
    // Touched only on the queue.
    std::unique_ptr<TextRecognizer> recognizer;
    // Written on the queue but read from other threads by warmUp() and loadedEngineCount(), hence
    // atomic.
    std::atomic<bool> loaded{false};
    std::unique_ptr<SerialQueue> queue;
};

// The state shared by the waiting caller and the engines. Each queued task holds a shared_ptr to
// it, so an engine that gets to it after the caller has its answer still finds it alive. The
// fields above the mutex are set before the request is queued and are read without locking.
struct TextRecognizerPool::Request {
    TextRecognizer::Level level = TextRecognizer::Level::accurate;
    QSize originalSize;
    TextImagePreparer::Prepared prepared;
    int engineCount = 0;

    std::mutex mutex;
    std::condition_variable changed;
    bool layoutClaimed = false;
    bool layoutDone = false;
    // Fixed once layoutDone is set: the lines in reading order, and the
    // pieces to read with the line each belongs to.
    QList<TextRecognizer::LayoutLine> lines;
    QList<QRect> pieces;
    // Runs parallel to pieces and never decreases, because pieces are appended line by line;
    // joinedPieces() depends on that.
    QList<qsizetype> lineOfPiece;
    // One slot per piece, sized before reading starts; a slot stays empty if its piece held no
    // text or was not read.
    std::vector<std::optional<TextRecognizer::Line>> readings;
    qsizetype nextPiece = 0;
    // Counts pieces finished, whereas nextPiece counts pieces handed out. With 5 pieces and 2
    // still being read, nextPiece can be 5 while piecesRead is 3, and the request is not complete.
    qsizetype piecesRead = 0;
    int failedLoads = 0;
    int loadErrorIndex = -1;
    std::optional<ScrivoError> loadError;
    std::optional<ScrivoError> error;

    // Call with the mutex held. A layout without pieces, including a failed one, is complete at
    // once (0 == 0). Failed loads end the request only when they reach engineCount, since one
    // working engine can read all the pieces.
    bool isComplete() const
    {
        return (layoutDone && piecesRead == pieces.size()) || failedLoads == engineCount;
    }
};

// The pieces of each line joined by single spaces, as the engine joins words;
// a line none of whose pieces holds text is left out.
QList<TextRecognizer::Line> TextRecognizerPool::joinedPieces(const Request &request)
{
    QList<TextRecognizer::Line> lines;
    qsizetype piece = 0;
    for (qsizetype i = 0; i < request.lines.size(); ++i) {
        TextRecognizer::Line line;
        QStringList texts;
        float confidence = 0;
        for (; piece < request.pieces.size() && request.lineOfPiece.at(piece) == i; ++piece) {
            const std::optional<TextRecognizer::Line> &reading = request.readings[size_t(piece)];
            if (!reading)
                continue;
            texts.append(reading->text);
            line.words += reading->words;
            confidence += reading->confidence;
        }
        if (texts.isEmpty())
            continue;
        line.text = texts.join(QLatin1Char(' '));
        // The plain mean over the pieces that gave text: 90 and 80 give 85, whatever their
        // lengths, and an empty piece does not lower it.
        line.confidence = confidence / float(texts.size());
        // The box is that of the whole layout line, still in prepared pixels, so it is converted
        // here; the words already came back from readLine() in the original's pixels.
        line.box = request.prepared.toOriginal(QRectF(request.lines.at(i).box), request.originalSize);
        lines.append(std::move(line));
    }
    return lines;
}

int TextRecognizerPool::defaultSize()
{
    // Counts the processors this thread may run on, which can be fewer than the machine has: bound
    // to 2 of 16, it gives 2. hardware_concurrency() is the fallback and may return 0, which the
    // clamp raises to 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        processors = CPU_COUNT(&set);
    if (processors < 1)
        processors = int(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, maximumSize);
}

TextRecognizerPool::TextRecognizerPool(int size, std::chrono::milliseconds idleRelease, Loader loader)
    : m_size(std::max(1, size))
    , m_idleRelease(idleRelease)
    , m_loader(std::move(loader))
    , m_engines(m_size)
    , m_lastUse(std::chrono::steady_clock::now())
{
    m_releaser = std::thread([this] { releaseWhenIdle(); });
}

TextRecognizerPool::~TextRecognizerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_idleChanged.notify_all();
    // The releasing thread uses m_engines, so it must have ended before the engines are cleared.
    // Clearing them then waits for the work left on their queues.
    m_releaser.join();
    m_engines.clear();
}

TextRecognizerPool::Engine &TextRecognizerPool::engineAt(int index)
{
    // Called with m_mutex held.
    if (!m_engines[index])
        m_engines[index] = std::make_unique<Engine>(index);
    return *m_engines[index];
}

void TextRecognizerPool::warmUp()
{
    std::lock_guard lock(m_mutex);
    m_lastUse = std::chrono::steady_clock::now();
    for (int i = 0; i < m_size; ++i) {
        Engine &engine = engineAt(i);
        // The task may keep a plain reference to the engine, because ~Engine() drains the queue
        // before the other members go.
        if (!engine.loaded)
            engine.queue->async([this, &engine] { load(engine); });
    }
    // Without this, engines that were warmed up but never used by a request would not be released.
    m_usedSinceRelease = true;
    m_idleChanged.notify_all();
}

int TextRecognizerPool::loadedEngineCount() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto &engine : m_engines) {
        if (engine && engine->loaded)
            ++count;
    }
    return count;
}

// Runs on the engine's queue, because both the OpenMP setting and the recognizer belong to that
// thread. After a failure loaded stays false and the recognizer is kept, so the next request tries
// again.
std::optional<ScrivoError> TextRecognizerPool::load(Engine &engine)
{
    if (engine.loaded)
        return std::nullopt;
    std::optional<ScrivoError> error;
    try {
        keepThisThreadsEngineToOneThread();
        if (!engine.recognizer)
            engine.recognizer = std::make_unique<TextRecognizer>();
        error = m_loader ? m_loader(*engine.recognizer, engine.index) : engine.recognizer->start();
    } catch (...) {
        error = TextRecognizer::errorFromException(std::current_exception());
    }
    if (error) {
        qCDebug(lcTextRecognition, "Text recognition engine %d did not load: %s", engine.index,
                qPrintable(error->localizedDescription));
        return error;
    }
    engine.loaded = true;
    return std::nullopt;
}

TextRecognizer::Result TextRecognizerPool::recognize(const QImage &image, TextRecognizer::Level level)
{
    TextRecognizer::Result result;
    result.imageSize = image.size();
    std::shared_ptr<Request> request;
    try {
        if (auto error = TextRecognizer::runRequestHook(level, image)) {
            result.error = std::move(error);
            return result;
        }
        if (image.isNull() || image.width() < 1 || image.height() < 1) {
            result.error = TextRecognizer::makeError(TextRecognizer::invalidImage,
                                                     QStringLiteral("The selected image could not be processed."));
            return result;
        }
        request = std::make_shared<Request>();
        request->level = level;
        request->originalSize = image.size();
        request->prepared = TextRecognizer::prepare(image, level);
        request->engineCount = m_size;
    } catch (...) {
        result.error = TextRecognizer::errorFromException(std::current_exception());
        return result;
    }

    {
        std::lock_guard lock(m_mutex);
        // Counted before the lock is dropped, so the releasing thread cannot take away engines
        // that this request is queued on.
        ++m_activeRequests;
        m_lastUse = std::chrono::steady_clock::now();
        m_usedSinceRelease = true;
        for (int i = 0; i < m_size; ++i) {
            Engine &engine = engineAt(i);
            engine.queue->async([this, &engine, request] { serve(engine, request); });
        }
    }
    {
        std::unique_lock lock(request->mutex);
        request->changed.wait(lock, [&] { return request->isComplete(); });
        // Complete without a layout means that every engine failed to load.
        if (!request->layoutDone) {
            result.error = request->loadError;
        } else if (request->error) {
            result.error = request->error;
        } else {
            result.lines = joinedPieces(*request);
        }
    }
    {
        std::lock_guard lock(m_mutex);
        --m_activeRequests;
        // The idle time runs from the end of a request, so a long reading does not use it up.
        m_lastUse = std::chrono::steady_clock::now();
    }
    m_idleChanged.notify_all();
    return result;
}

void TextRecognizerPool::serve(Engine &engine, const std::shared_ptr<Request> &request)
{
    Request &r = *request;
    {
        // Work of a request that is answered already: nothing to load for.
        std::lock_guard lock(r.mutex);
        if (r.isComplete())
            return;
    }
    if (std::optional<ScrivoError> error = load(engine)) {
        std::lock_guard lock(r.mutex);
        // Keeps the error of the lowest-numbered engine, so that the answer does not depend on
        // which load fails first.
        if (r.loadErrorIndex < 0 || engine.index < r.loadErrorIndex) {
            r.loadError = std::move(error);
            r.loadErrorIndex = engine.index;
        }
        ++r.failedLoads;
        r.changed.notify_all();
        return;
    }

    std::unique_lock lock(r.mutex);
    if (!r.layoutClaimed) {
        // The first engine ready finds the lines; the others wait for them.
        r.layoutClaimed = true;
        // The layout pass runs unlocked, so the other engines can get as far as waiting for it.
        // Anything it throws is caught below, so layoutDone is set even on failure and the waiting
        // engines go on.
        lock.unlock();
        QList<TextRecognizer::LayoutLine> ordered;
        std::optional<ScrivoError> error;
        try {
            TextRecognizer::Layout layout = engine.recognizer->findLines(r.prepared, r.level);
            error = std::move(layout.error);
            if (!error) {
                const QList<TextRecognizer::LayoutLine> lines = TextColumnFinder::split(layout.lines);
                QList<TextReadingOrder::Line> boxes;
                boxes.reserve(lines.size());
                for (const TextRecognizer::LayoutLine &line : lines)
                    boxes.append({QRectF(line.box), line.block});
                // order() gives indexes into boxes, which match those of lines because both were
                // filled in the same sequence.
                for (int i : TextReadingOrder::order(boxes))
                    ordered.append(lines.at(i));
            }
        } catch (...) {
            error = TextRecognizer::errorFromException(std::current_exception());
            ordered.clear();
        }
        lock.lock();
        r.error = std::move(error);
        r.lines = std::move(ordered);
        for (qsizetype i = 0; i < r.lines.size(); ++i) {
            for (const QRect &piece : r.lines.at(i).pieces) {
                r.pieces.append(piece);
                r.lineOfPiece.append(i);
            }
        }
        r.readings.resize(size_t(r.pieces.size()));
        r.layoutDone = true;
        r.changed.notify_all();
    } else {
        r.changed.wait(lock, [&] { return r.layoutDone; });
    }

    while (r.nextPiece < r.pieces.size()) {
        // Taking the index under the lock gives each piece to one engine. A faster engine simply
        // comes back for more, so uneven pieces balance out.
        const qsizetype index = r.nextPiece++;
        // After a failure the request's answer is that failure; the rest is only counted off.
        const bool read = !r.error;
        lock.unlock();
        TextRecognizer::LineReading reading;
        if (read) {
            try {
                reading = engine.recognizer->readLine(r.prepared, r.pieces.at(index), r.level, r.originalSize);
            } catch (...) {
                reading.error = TextRecognizer::errorFromException(std::current_exception());
            }
        }
        lock.lock();
        if (reading.error && !r.error)
            r.error = std::move(reading.error);
        // The slot is written and the piece counted even after a failure; otherwise piecesRead
        // would never reach the number of pieces and recognize() would wait for ever.
        r.readings[size_t(index)] = std::move(reading.line);
        ++r.piecesRead;
        if (r.isComplete())
            r.changed.notify_all();
    }
}

void TextRecognizerPool::releaseWhenIdle()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Nothing to release or a request running: there is no due time, so sleep until a
        // notification.
        if (!m_usedSinceRelease || m_activeRequests > 0) {
            m_idleChanged.wait(lock);
            continue;
        }
        const auto due = m_lastUse + m_idleRelease;
        if (std::chrono::steady_clock::now() < due) {
            // A use in the meantime moves the due time, so the loop works it out again. With a
            // release time of 60 s and a last use at 10 s it wakes at 70 s; if a request ended at
            // 50 s, it then waits until 110 s.
            m_idleChanged.wait_until(lock, due);
            continue;
        }
        // The engines are moved out under the lock but destroyed after it is dropped, since
        // draining their queues can take time. A request arriving meanwhile finds the slots empty
        // and engineAt() makes new engines.
        std::vector<std::unique_ptr<Engine>> released;
        for (int i = 1; i < m_size; ++i) {
            if (m_engines[i])
                released.push_back(std::move(m_engines[i]));
        }
        // Cleared before unlocking, so that a use during the release sets it again and is not
        // lost.
        m_usedSinceRelease = false;
        lock.unlock();
        released.clear();
        // The engines' memory came from their threads' own heaps; give what is free back.
        malloc_trim(0);
        qCDebug(lcTextRecognition, "Released the idle text recognition engines beyond the first");
        lock.lock();
    }
}
