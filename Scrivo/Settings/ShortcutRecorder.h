#pragma once

#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/HotKeys/HotKeyName.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QMessageBox;
class QPushButton;
class QToolButton;

// Shows a named global shortcut and lets the user record a new one, remove
// it, or bring back its default. Every change goes to the registry at once.
// While recording, the registry's grabs are suspended and the keyboard is
// held, so the keys pressed reach the recorder, also those another program
// has taken; a combination the registry then cannot register is refused and
// the shortcut stays as it was. Escape cancels, Backspace or Delete on their
// own remove the shortcut.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT

public:
    // The name of the action that already has this shortcut, or empty.
    using ConflictLookup = std::function<QString(const KeyboardShortcut &)>;

    ShortcutRecorder(GlobalShortcutRegistry &registry, HotKeyName name, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    const HotKeyName &name() const { return m_name; }
    bool isRecording() const { return m_recording; }
    // What the recorder shows. Only a stored key this build does not know
    // can be too wide for it; such a text is cut in the middle.
    QString text() const { return m_text; }
    void setConflictLookup(ConflictLookup lookup) { m_conflictLookup = std::move(lookup); }

    void startRecording();
    void cancelRecording();

    // Wide enough to show whole every text the recorder can show: any
    // shortcut it can record, with all four modifiers, and what it shows
    // while recording or without a shortcut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void recordingChanged(bool recording);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopRecording();
    void handleKeyPress(class QKeyEvent *event);
    void record(const KeyboardShortcut &shortcut);
    void removeOrRestore();
    void refuse(const QString &message);
    void refresh();
    void showText();
    QString liveModifierText() const;
    // The room the face's frame and margins take around its text.
    int faceChromeWidth() const;

    GlobalShortcutRegistry &m_registry;
    HotKeyName m_name;
    QPushButton *m_face;
    QToolButton *m_clearButton;
    QString m_text;
    bool m_recording = false;
    // Modifier keys held down while recording, for the live display.
    QSet<int> m_heldModifiers;
    ConflictLookup m_conflictLookup;
    QPointer<QMessageBox> m_refusal;
};
