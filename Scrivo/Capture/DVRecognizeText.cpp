/*
 * Takes a picked screen region, or an image handed in, through to text and answers on the main
 * queue. A capture first asks for permission, then blocks the capture queue while the user picks.
 * Recognition begins on that queue with QR codes and goes on to the text engines once the
 * coordinator grants a lease. The accurate stage runs first; after certain failures the fast stage
 * tries once more on an image of limited size. Both stages share one operation object, whose
 * locked state lets a single stage deliver the answer.
 */
#include "DVRecognizeText.h"

#include "Capture/AppSettings.h"
#include "Capture/DVCaptureScreenshot.h"
#include "Capture/VisionWorkCoordinator.h"
#include "Capture/VisionWorkLease.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Vision/QRCodeDetector.h"

#include <algorithm>
#include <mutex>

// One text recognition from lease to answer, kept alive by the closures of its stages. The
// completion and the lease are set before the first stage is queued and not replaced afterwards;
// stage and isFinished are touched under the lock.
struct DVRecognizeText::RecognitionOperation {
    Completion completion;
    std::shared_ptr<VisionWorkLease> lease;
    std::mutex lock;
    // The stage that may still deliver the answer, and whether it has been delivered.
    RecognitionStage stage = RecognitionStage::accurate;
    bool isFinished = false;
};

DVRecognizeText &DVRecognizeText::shared()
{
    static DVRecognizeText instance;
    return instance;
}

DVRecognizeText::DVRecognizeText()
{
    // Made first so that it outlives the queues whose leases release into it.
    VisionWorkCoordinator::shared();
}

// Returns at once, on whatever thread it is called. The closures hold a bare this, so the object
// must outlive the work it has queued.
void DVRecognizeText::captureText(CaptureFinished onCaptureFinished, Completion completion)
{
    MainQueue::async([this, onCaptureFinished = std::move(onCaptureFinished), completion = std::move(completion)] {
        ScreenRecordPermissionService::shared().requestAccess(
            [this, onCaptureFinished, completion](ScreenRecordPermissionService::RequestResult result) {
                handlePermissionResult(result, onCaptureFinished, completion);
            });
    });
}

void DVRecognizeText::handlePermissionResult(ScreenRecordPermissionService::RequestResult result,
                                             CaptureFinished onCaptureFinished, Completion completion)
{
    switch (result) {
    case ScreenRecordPermissionService::RequestResult::granted:
        // Load the engines while the user picks, so the answer comes at once.
        m_accuratePool.warmUp();
        m_captureQueue.async([this, onCaptureFinished = std::move(onCaptureFinished), completion = std::move(completion)] {
            captureAndRecognize(onCaptureFinished, completion);
        });
        return;
    // Nothing is captured in this round. The caller gets an error distinct from a refusal, and
    // capturing takes a new call.
    case ScreenRecordPermissionService::RequestResult::systemPromptPresented:
        complete(completion, std::nullopt, TextRecognitionError(TextRecognitionError::permissionPromptPresented));
        return;
    case ScreenRecordPermissionService::RequestResult::denied:
        complete(completion, std::nullopt, TextRecognitionError(TextRecognitionError::permissionDenied));
        return;
    }
}

void DVRecognizeText::captureAndRecognize(CaptureFinished onCaptureFinished, Completion completion)
{
    DVCaptureScreenshot screenshot(DVCaptureScreenshot::defaultScreenCaptureURL());
    DVCaptureScreenshot::CaptureResult result = screenshot.capture();
    switch (result.kind) {
    case DVCaptureScreenshot::CaptureResult::cancelled:
        complete(completion, std::nullopt, TextRecognitionError(TextRecognitionError::cancelled));
        return;
    case DVCaptureScreenshot::CaptureResult::failure: {
        // A failure that carries no error reads as missingOutput. A permission error is unwrapped,
        // so the caller sees the same denial whether it was found before the capture or during it.
        const DVCaptureScreenshot::CaptureError error =
            result.error.value_or(DVCaptureScreenshot::CaptureError(DVCaptureScreenshot::CaptureError::missingOutput));
        if (error.errorCase() == DVCaptureScreenshot::CaptureError::permissionDenied)
            complete(completion, std::nullopt, TextRecognitionError(TextRecognitionError::permissionDenied));
        else
            complete(completion, std::nullopt, TextRecognitionError::makeScreenshotFailed(error));
        return;
    }
    case DVCaptureScreenshot::CaptureResult::success:
        // Queued ahead of the answer, so the caller can react while the text is still being worked
        // out. A cancelled or failed capture does not trigger it.
        if (onCaptureFinished)
            MainQueue::async(onCaptureFinished);
        recognize(result.image, completion);
        return;
    }
}

void DVRecognizeText::recognize(const QImage &image, Completion completion)
{
    // Calls from elsewhere are moved to the capture queue and return at once;
    // captureAndRecognize() is already on it and goes straight on.
    if (!m_captureQueue.isCurrent()) {
        m_captureQueue.async([this, image, completion = std::move(completion)] { recognize(image, completion); });
        return;
    }
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        complete(completion, std::nullopt, TextRecognitionError(TextRecognitionError::invalidImage));
        return;
    }
    if (AppSettings::isQRDetectionEnabled()) {
        const QString payloads = detectQRCodes(image);
        // Any payload text ends the job before a lease is requested, and other text in the image
        // is not read. Two codes holding "A" and "B" are delivered as "A B".
        if (!payloads.isEmpty()) {
            complete(completion, payloads, std::nullopt);
            return;
        }
    }
    // The callback holds the image and the completion until the lease is granted.
    VisionWorkCoordinator::shared().acquire(VisionWorkCoordinator::WorkKind::text,
                                            [this, image, completion](std::shared_ptr<VisionWorkLease> lease) {
                                                startRecognition(image, std::move(lease), completion);
                                            });
}

QString DVRecognizeText::detectQRCodes(const QImage &image)
{
    return QRCodeDetector::payloads(image).join(QLatin1Char(' '));
}

QImage DVRecognizeText::downscaledImage(const QImage &image)
{
    const int longer = std::max(image.width(), image.height());
    // Small images are returned as they are, not enlarged.
    if (longer <= fastStageMaximumDimension)
        return image;
    // If the limit were 1000, an image of 4000 by 3 would give s = 0.25 and a height of 0.75,
    // which truncates to 0 and is raised to 1 so that the scaled image is not empty.
    const double s = double(fastStageMaximumDimension) / longer;
    // The longer side is exactly the limit; computing it as longer * s could round to one pixel short.
    const int width = image.width() == longer ? fastStageMaximumDimension : std::max(1, int(image.width() * s));
    const int height = image.height() == longer ? fastStageMaximumDimension : std::max(1, int(image.height() * s));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // When scaling yields no image, the fast stage works on the full one instead of failing for
    // that reason.
    return scaled.isNull() ? image : scaled;
}

// Decides whether a failed accurate stage is worth a second try. Errors of another domain are, and
// so are recognizer codes absent from the list, such as the internalError that runStage() makes
// from an exception.
bool DVRecognizeText::isRetriedAtFastStage(const ScrivoError &error)
{
    if (error.domain != TextRecognizer::errorDomain())
        return true;
    // Failures that the same request at another level would meet again.
    static const qint64 final[] = {
        TextRecognizer::requestCancelled, TextRecognizer::invalidFormat,       TextRecognizer::invalidOption,
        TextRecognizer::missingOption,    TextRecognizer::notImplemented,      TextRecognizer::invalidOperation,
        TextRecognizer::invalidImage,     TextRecognizer::invalidArgument,     TextRecognizer::invalidModel,
        TextRecognizer::unsupportedRevision, TextRecognizer::unsupportedRequest,
    };
    return std::find(std::begin(final), std::end(final), error.code) == std::end(final);
}

void DVRecognizeText::startRecognition(const QImage &image, std::shared_ptr<VisionWorkLease> lease, Completion completion)
{
    auto operation = std::make_shared<RecognitionOperation>();
    operation->completion = std::move(completion);
    operation->lease = std::move(lease);
    start(RecognitionStage::accurate, image, operation);
}

void DVRecognizeText::start(RecognitionStage stage, const QImage &fullImage,
                            const std::shared_ptr<RecognitionOperation> &operation)
{
    const QImage image = stage == RecognitionStage::fast ? downscaledImage(fullImage) : fullImage;
    // Paired with attemptDidFinish() in runStage(): one pair for the accurate stage, and a second
    // if the fast stage follows.
    operation->lease->beginAttempt();
    qCInfo(lcTextRecognition, "Starting %s text recognition", qPrintable(rawValue(stage)));
    // The full image travels along because a retry scales down from it.
    queueFor(stage).async([this, stage, image, fullImage, operation] { runStage(stage, image, fullImage, operation); });
}

void DVRecognizeText::runStage(RecognitionStage stage, const QImage &image, const QImage &fullImage,
                               const std::shared_ptr<RecognitionOperation> &operation)
{
    TextRecognizer::Result result;
    // An exception must not escape from here, or the attempt would stay open and the completion
    // would not be called.
    try {
        result = performTextRequest(image, stage);
    } catch (...) {
        // The engine wrapper catches what the engine throws; this is what is left (allocations around it).
        result.lines.clear();
        result.error = TextRecognizer::makeError(TextRecognizer::internalError,
                                                 QStringLiteral("The text recognition engine failed unexpectedly. Try again."));
    }
    qCInfo(lcTextRecognition, "Finished %s text recognition", qPrintable(rawValue(stage)));
    VisionWorkLease &lease = *operation->lease;
    // Closed before the outcome is judged, so a retry opens its own attempt after this one has
    // ended.
    lease.attemptDidFinish();

    if (!result.error) {
        // Testing and setting isFinished under one lock lets one stage claim the answer. A stage
        // that is no longer the current one drops its result. The lock is released before the
        // completion is queued.
        bool deliver = false;
        {
            std::lock_guard lock(operation->lock);
            if (!operation->isFinished && operation->stage == stage) {
                operation->isFinished = true;
                deliver = true;
            }
        }
        if (deliver) {
            lease.markOperationReturned();
            complete(operation->completion, result.text(), std::nullopt);
        }
        return;
    }

    const ScrivoError error = *result.error;
    if (stage == RecognitionStage::accurate && isRetriedAtFastStage(error)) {
        // The stage changes under the lock before the fast work is queued, so the fast result will
        // match operation->stage when it arrives.
        bool retry = false;
        {
            std::lock_guard lock(operation->lock);
            if (!operation->isFinished && operation->stage == RecognitionStage::accurate) {
                operation->stage = RecognitionStage::fast;
                retry = true;
            }
        }
        // The operation goes on, so the lease is not marked as returned and the accurate error
        // goes no further than this. If the fast stage fails too, the caller gets that stage's
        // error.
        if (retry) {
            start(RecognitionStage::fast, fullImage, operation);
            return;
        }
    }

    // Reached by a failure of the fast stage and by an accurate one that was not retried.
    bool end = false;
    {
        std::lock_guard lock(operation->lock);
        if (!operation->isFinished && operation->stage == stage) {
            operation->isFinished = true;
            end = true;
        }
    }
    if (end) {
        lease.markOperationReturned();
        complete(operation->completion, std::nullopt, TextRecognitionError::makeVisionFailed(stage, error));
    }
}

TextRecognizer::Result DVRecognizeText::performTextRequest(const QImage &image, RecognitionStage stage)
{
    if (stage == RecognitionStage::accurate)
        return m_accuratePool.recognize(image, TextRecognizer::Level::accurate);
    // Made at the first fast attempt, so no engine is built while the accurate stage suffices. It
    // needs no lock because fast stages run one at a time on their serial queue.
    if (!m_fastEngine)
        m_fastEngine = std::make_unique<TextRecognizer>();
    return m_fastEngine->recognize(image, TextRecognizer::Level::fast);
}

// The completion runs on a later turn of the main queue, not inside this call, and an empty one is
// skipped. The callers here pass either a text or an error, not both.
void DVRecognizeText::complete(const Completion &completion, std::optional<QString> text,
                               std::optional<TextRecognitionError> error)
{
    MainQueue::async([completion, text = std::move(text), error = std::move(error)] {
        if (completion)
            completion(text, error);
    });
}

// The stages have queues apart from the capture queue, which leaves that one free for the next
// pick while an engine is working.
SerialQueue &DVRecognizeText::queueFor(RecognitionStage stage)
{
    return stage == RecognitionStage::accurate ? m_accurateQueue : m_fastQueue;
}
