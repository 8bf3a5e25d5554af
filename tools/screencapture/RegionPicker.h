#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <memory>
#include <vector>

class RegionOverlay;
class X11InputGrab;

// The X11 picker: freezes every screen, covers each with an overlay, takes
// the keyboard and pointer, and lets the user drag a region on one screen.
// The region is cut from the frozen picture and written to the output path.
// Escape or a right click backs out. A click without a drag is not a region:
// the picker keeps waiting.
class RegionPicker : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    RegionPicker(QString outputPath, bool playSound);
    ~RegionPicker() override;

    // Returns false with a message when the screens cannot be read.
    bool start(QString *errorMessage);

signals:
    // With ExitStatus's values; errorMessage is empty unless it failed.
    void finished(int exitStatus, const QString &errorMessage);

private:
    void tryGrabs();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // Positions are on the display, in device pixels; buttons are X11's.
    void onPressed(const QPoint &devicePosition, int button);
    void onMoved(const QPoint &devicePosition);
    void onReleased(const QPoint &devicePosition, int button);
    RegionOverlay *overlayAt(const QPoint &devicePosition) const;
    QRect dragRect(const QPoint &devicePosition) const;
    void take(RegionOverlay *overlay, const QRect &region);
    void end(int exitStatus, const QString &errorMessage = QString());
    void releaseInput();

    QString m_outputPath;
    bool m_playSound;
    std::vector<std::unique_ptr<RegionOverlay>> m_overlays;
    RegionOverlay *m_inputOverlay = nullptr;
    RegionOverlay *m_dragOverlay = nullptr;
    QPoint m_anchor;
    std::unique_ptr<X11InputGrab> m_grab;
    bool m_ended = false;
    QTimer m_grabTimer;
    QElapsedTimer m_shownClock;
    QElapsedTimer m_grabClock;
    SoundPlayer m_sound;
};
