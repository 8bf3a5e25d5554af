#pragma once

#include "Platform/Sound/SoundPlayer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class RegionOverlay;

// The X11 picker: freezes every screen, covers each with an overlay, takes
// the keyboard and pointer, and lets the user drag a region on one screen.
// The region is cut from the frozen picture and written to the output path.
// Escape or a right click backs out. A click without a drag is not a region:
// the picker keeps waiting.
class RegionPicker : public QObject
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
    void onPressed(RegionOverlay *overlay, const QPointF &globalPosition, Qt::MouseButton button);
    void onMoved(const QPointF &globalPosition);
    void onReleased(const QPointF &globalPosition, Qt::MouseButton button);
    RegionOverlay *overlayAt(const QPointF &globalPosition) const;
    QRect dragRect(const QPointF &globalPosition) const;
    void take(RegionOverlay *overlay, const QRect &region);
    void end(int exitStatus, const QString &errorMessage = QString());
    void releaseInput();

    QString m_outputPath;
    bool m_playSound;
    std::vector<std::unique_ptr<RegionOverlay>> m_overlays;
    RegionOverlay *m_inputOverlay = nullptr;
    RegionOverlay *m_dragOverlay = nullptr;
    QPoint m_anchor;
    bool m_keyboardGrabbed = false;
    bool m_pointerGrabbed = false;
    bool m_ended = false;
    QTimer m_grabTimer;
    QElapsedTimer m_shownClock;
    QElapsedTimer m_grabClock;
    SoundPlayer m_sound;
};
