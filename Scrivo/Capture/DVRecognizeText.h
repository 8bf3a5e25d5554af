#pragma once

#include "Capture/ScreenRecordPermissionService.h"
#include "Capture/TextRecognitionError.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Vision/TextRecognizer.h"
#include "Platform/Vision/TextRecognizerPool.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VisionWorkLease;

// Capture Text: confirms screen access, lets the user pick a region, and turns
// it into text on the device: the payloads of its QR codes when detection is
// on and it holds any, otherwise the text the engine reads at the accurate
// level, with one more try at the fast level when a second try may help. The
// engine is used under a lease from VisionWorkCoordinator. The caller gets
// exactly one answer, on the main queue.
class DVRecognizeText
{
public:
    using TextRecognitionError = ::TextRecognitionError;
    using RecognitionStage = ::RecognitionStage;
    // Either a text (possibly empty) and no error, or no text and an error.
    using Completion = std::function<void(std::optional<QString> text, std::optional<TextRecognitionError> error)>;
    using CaptureFinished = std::function<void()>;

    // The fast stage never hands the engine a side longer than this.
    static constexpr int fastStageMaximumDimension = 6000;

    static DVRecognizeText &shared();

    // Main thread. onCaptureFinished (optional) runs on the main queue once
    // the screenshot has produced an image, before the answer. Returns at once.
    void captureText(CaptureFinished onCaptureFinished, Completion completion);

    // The steps of a capture, in order.
    void handlePermissionResult(ScreenRecordPermissionService::RequestResult result, CaptureFinished onCaptureFinished,
                                Completion completion);
    // On the capture queue: blocks it while the user picks.
    void captureAndRecognize(CaptureFinished onCaptureFinished, Completion completion);
    // Recognises a picked image. Runs on the capture queue; called from
    // elsewhere it moves there first.
    void recognize(const QImage &image, Completion completion);

    // The payloads of the QR codes in the image joined by single spaces, or empty.
    static QString detectQRCodes(const QImage &image);
    // The image with its longer side cut to fastStageMaximumDimension, or the image itself.
    static QImage downscaledImage(const QImage &image);
    // Whether an accurate-stage failure is tried once more at the fast stage.
    static bool isRetriedAtFastStage(const ScrivoError &error);

private:
    struct RecognitionOperation;

    DVRecognizeText();
    void startRecognition(const QImage &image, std::shared_ptr<VisionWorkLease> lease, Completion completion);
    void start(RecognitionStage stage, const QImage &fullImage, const std::shared_ptr<RecognitionOperation> &operation);
    void runStage(RecognitionStage stage, const QImage &image, const QImage &fullImage,
                  const std::shared_ptr<RecognitionOperation> &operation);
    // On the stage's queue.
    TextRecognizer::Result performTextRequest(const QImage &image, RecognitionStage stage);
    static void complete(const Completion &completion, std::optional<QString> text,
                         std::optional<TextRecognitionError> error);
    SerialQueue &queueFor(RecognitionStage stage);

    // The accurate stage reads with a pool of engines, each on a thread of
    // its own; the fast stage's engine is touched only on its queue. Declared
    // before the queues so that the queues stop before the engines go.
    TextRecognizerPool m_accuratePool;
    std::unique_ptr<TextRecognizer> m_fastEngine;
    SerialQueue m_captureQueue{QStringLiteral("com.halvern.scrivo.screen-capture")};
    SerialQueue m_accurateQueue{QStringLiteral("com.halvern.scrivo.text-recognition.accurate")};
    SerialQueue m_fastQueue{QStringLiteral("com.halvern.scrivo.text-recognition.fast")};
};
