#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// Lets the user pick a screen region with the screenshot tool and hands back
// the region as an image, a cancellation or a classified failure. Blocking:
// never call it on the main thread.
class DVCaptureScreenshot
{
public:
    struct Diagnostics {
        qint32 terminationStatus = 0;
        // Decoded as UTF-8 (empty when it is not valid UTF-8), trimmed.
        QString standardError;
    };

    class CaptureError
    {
    public:
        enum Case { launchFailed, processFailed, permissionDenied, missingOutput, invalidImage };

        static CaptureError makeLaunchFailed(const QString &underlyingDescription);
        static CaptureError makeProcessFailed(const Diagnostics &diagnostics);
        CaptureError(Case c)
            : m_case(c)
        {
        }

        Case errorCase() const { return m_case; }
        const Diagnostics &diagnostics() const { return m_diagnostics; }
        QString message() const;
        static QString domain() { return QStringLiteral("Scrivo.DVCaptureScreenshot.CaptureError"); }
        int code() const { return int(m_case); }

    private:
        Case m_case;
        QString m_underlyingDescription;
        Diagnostics m_diagnostics;
    };

    struct CaptureResult {
        enum Kind { success, failure, cancelled };
        Kind kind = cancelled;
        QImage image;
        Diagnostics diagnostics;
        std::optional<CaptureError> error;
    };

    explicit DVCaptureScreenshot(QString screenCaptureURL);
    // The region picker of this build or installation, or the tool that
    // $SCRIVO_SCREENCAPTURE names (it takes the same arguments).
    static QString defaultScreenCaptureURL();

    CaptureResult capture();
    QStringList captureArguments(const QString &outputPath) const;

    const QString &screenCaptureURL() const { return m_screenCaptureURL; }

private:
    QString m_screenCaptureURL;
};
