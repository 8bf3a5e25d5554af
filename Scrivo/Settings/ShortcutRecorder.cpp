/*
 * Turns key presses into a stored shortcut for one named action. A click on the face calls
 * startRecording(), which suspends the registry and grabs the keyboard; from then on eventFilter()
 * hands key presses to handleKeyPress(), which cancels, removes the shortcut or passes a new one
 * to record(). Each way out goes through stopRecording(), so that a suspend() is matched by one
 * resume(), and this happens before the registry is changed. The registry holds the shortcut
 * itself: refresh() reads it back and redraws both buttons from it and from m_recording.
 */
#include "ShortcutRecorder.h"

#include "Platform/HotKeys/PhysicalKeyTable.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Compared with carbonKeyCode(), so these are key codes of that numbering, not Qt::Key values.
constexpr int kEscape = 0x35;
constexpr int kBackspace = 0x33;
constexpr int kForwardDelete = 0x75;
// F1 to F20 may stand alone; every other key needs Ctrl, Alt or Super.
constexpr int kFunctionKeys[] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                 0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A};

bool isFunctionKey(int carbonKeyCode)
{
    for (int key : kFunctionKeys) {
        if (key == carbonKeyCode)
            return true;
    }
    return false;
}

// Pressing one of these only updates the live display; any other key ends the recording, one way
// or another.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

}

ShortcutRecorder::ShortcutRecorder(GlobalShortcutRegistry &registry, HotKeyName name, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_name(std::move(name))
    , m_face(new QPushButton(this))
    , m_clearButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("recorder_") + m_name.rawValue());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_face->setObjectName(QStringLiteral("recorderFace"));
    // Ignored, so the face's changing text does not affect the layout; showText() fits the text to
    // the width instead.
    m_face->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_face->setFocusPolicy(Qt::StrongFocus);
    m_face->installEventFilter(this);
    m_clearButton->setObjectName(QStringLiteral("recorderClearButton"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_face, 1);
    layout->addWidget(m_clearButton);

    connect(m_face, &QPushButton::clicked, this, [this] {
        if (m_recording)
            cancelRecording();
        else
            startRecording();
    });
    connect(m_clearButton, &QToolButton::clicked, this, &ShortcutRecorder::removeOrRestore);
    // Changes made anywhere (Restore Defaults, another recorder) show at once.
    connect(&m_registry, &GlobalShortcutRegistry::shortcutChanged, this, [this](const QString &rawValue) {
        if (rawValue == m_name.rawValue())
            refresh();
    });
    connect(&m_registry, &GlobalShortcutRegistry::statusChanged, this, [this](const QString &rawValue) {
        if (rawValue == m_name.rawValue())
            refresh();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Without this the registry would stay suspended after a recorder is destroyed in
    // mid-recording. No refresh or signal here, as the object is going away.
    if (m_recording)
        stopRecording();
}

void ShortcutRecorder::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    // Modifiers left over from an earlier recording, whose release was not seen, would show
    // otherwise.
    m_heldModifiers.clear();
    // The keys must reach this recorder, not the registry's grabs or another program's.
    m_registry.suspend();
    m_face->setFocus(Qt::OtherFocusReason);
    m_face->grabKeyboard();
    refresh();
    emit recordingChanged(true);
}

// Does not redraw or signal: callers other than the destructor do that once the registry has its
// final state.
void ShortcutRecorder::stopRecording()
{
    m_recording = false;
    m_face->releaseKeyboard();
    m_registry.resume();
}

void ShortcutRecorder::cancelRecording()
{
    // FocusOut and Hide arrive here whether or not a recording is on, so without this check
    // resume() would be called with no suspend() before it.
    if (!m_recording)
        return;
    stopRecording();
    refresh();
    emit recordingChanged(false);
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_face)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        showText();
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Clicking elsewhere, or closing the window, ends recording.
        cancelRecording();
        break;
    case QEvent::ShortcutOverride:
        if (m_recording) {
            // Accepting the override makes Qt deliver the key as a KeyPress instead of triggering
            // a shortcut of the window, such as a menu key.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (m_recording) {
            handleKeyPress(static_cast<QKeyEvent *>(event));
            // Swallowed, or Space would also click the face and toggle the recording.
            return true;
        }
        break;
    case QEvent::KeyRelease:
        if (m_recording) {
            m_heldModifiers.remove(static_cast<QKeyEvent *>(event)->key());
            refresh();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void ShortcutRecorder::handleKeyPress(QKeyEvent *event)
{
    // Repeats of a held key, for instance the one that started the recording, are not a new
    // choice.
    if (event->isAutoRepeat())
        return;
    if (isModifierKey(event->key())) {
        m_heldModifiers.insert(event->key());
        refresh();
        return;
    }
    // The physical key comes from the scan code, the modifiers from the event; an empty result
    // means the key has no place in a shortcut.
    const std::optional<KeyboardShortcut> shortcut =
        KeyboardShortcut::fromX11Key(event->nativeScanCode(), event->modifiers());
    if (!shortcut) {
        cancelRecording();
        refuse(tr("This key cannot be part of a global shortcut. Choose another key."));
        return;
    }
    // Only the bare key cancels or removes. Ctrl+Escape goes on to record(), and so does
    // Shift+Backspace, which is then refused there for lacking Ctrl, Alt or Super.
    const bool plain = shortcut->carbonModifiers() == 0;
    if (plain && shortcut->carbonKeyCode() == kEscape) {
        cancelRecording();
        return;
    }
    if (plain && (shortcut->carbonKeyCode() == kBackspace || shortcut->carbonKeyCode() == kForwardDelete)) {
        stopRecording();
        m_registry.removeShortcut(m_name);
        refresh();
        emit recordingChanged(false);
        return;
    }
    record(*shortcut);
}

void ShortcutRecorder::record(const KeyboardShortcut &shortcut)
{
    // Resumes the registry first, so that the status read after setShortcut() tells whether the
    // key could really be registered.
    stopRecording();
    const std::optional<KeyboardShortcut> previous = m_registry.shortcut(m_name);
    // Shift alone is not enough: Shift+A is refused, while Ctrl+A, F5 and Shift+F5 pass this test.
    const bool needsModifier = !shortcut.hasModifier(KeyboardShortcut::Control)
        && !shortcut.hasModifier(KeyboardShortcut::Option) && !shortcut.hasModifier(KeyboardShortcut::Command)
        && !isFunctionKey(shortcut.carbonKeyCode());
    QString refusal;
    if (needsModifier) {
        refusal = tr("%1 cannot be a global shortcut: that key would stop working in every other program. "
                     "Add Ctrl, Alt or Super.")
                      .arg(shortcut.displayText());
    } else if (previous && previous->normalized() == shortcut.normalized()) {
        // The same shortcut again: nothing to change.
    } else if (const QString other = m_conflictLookup ? m_conflictLookup(shortcut) : QString(); !other.isEmpty()) {
        refusal = tr("%1 is already the shortcut for “%2”. Choose another shortcut.").arg(shortcut.displayText(), other);
    } else {
        // The return value reports only whether the shortcut was saved; whether it works is asked
        // through status().
        const bool saved = m_registry.setShortcut(shortcut, m_name);
        const GlobalShortcutRegistry::Status status = m_registry.status(m_name);
        if (status == GlobalShortcutRegistry::Status::Refused || status == GlobalShortcutRegistry::Status::Unsupported) {
            refusal = m_registry.statusMessage(m_name);
            m_registry.setShortcut(previous, m_name);
        } else if (!saved) {
            refusal = tr("%1 works now, but it could not be saved to the settings file, so it will be lost when "
                         "Scrivo quits. Check that the settings folder can be written, then record it again.")
                          .arg(shortcut.displayText());
        }
    }
    // Redraw and signal before the message opens, so that the recorder behind it already shows the
    // outcome.
    refresh();
    emit recordingChanged(false);
    if (!refusal.isEmpty())
        refuse(refusal);
}

void ShortcutRecorder::removeOrRestore()
{
    if (m_recording)
        cancelRecording();
    // Mirrors refresh(): the × is shown while a shortcut is set, the ↺ only when there is none but
    // a default exists.
    if (m_registry.shortcut(m_name))
        m_registry.removeShortcut(m_name);
    else if (m_name.defaultShortcut())
        m_registry.resetToDefault(m_name);
    refresh();
}

void ShortcutRecorder::refuse(const QString &message)
{
    // Only one message per recorder; m_refusal becomes null by itself when a closed box is
    // deleted.
    if (m_refusal)
        m_refusal->close();
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Shortcut Not Changed"), message, QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("shortcutRefusal"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_refusal = box;
    box->open();
}

// The order is fixed, not that of pressing: Shift and then Ctrl gives “Ctrl+Shift+…”.
QString ShortcutRecorder::liveModifierText() const
{
    QStringList parts;
    if (m_heldModifiers.contains(Qt::Key_Control))
        parts << QStringLiteral("Ctrl");
    if (m_heldModifiers.contains(Qt::Key_Alt))
        parts << QStringLiteral("Alt");
    if (m_heldModifiers.contains(Qt::Key_Shift))
        parts << QStringLiteral("Shift");
    if (m_heldModifiers.contains(Qt::Key_Meta) || m_heldModifiers.contains(Qt::Key_Super_L)
        || m_heldModifiers.contains(Qt::Key_Super_R))
        parts << QStringLiteral("Super");
    if (parts.isEmpty())
        return tr("Type shortcut");
    return parts.join(QLatin1Char('+')) + QStringLiteral("+…");
}

void ShortcutRecorder::refresh()
{
    const std::optional<KeyboardShortcut> shortcut = m_registry.shortcut(m_name);
    QString problem;
    if (m_recording) {
        m_text = liveModifierText();
        m_face->setToolTip(tr("Press the new shortcut. Escape cancels; Backspace removes the shortcut."));
    } else if (shortcut) {
        m_text = GlobalShortcutRegistry::description(*shortcut);
        problem = m_registry.statusMessage(m_name);
        m_face->setToolTip(problem.isEmpty() ? m_text : problem);
    } else {
        m_text = tr("Set Shortcut");
        m_face->setToolTip(tr("Click to record a shortcut."));
    }
    m_face->setDown(m_recording);
    m_face->setAccessibleName(m_text);
    m_face->setAccessibleDescription(problem);
    // A shortcut that does not work is shown in red; its tool tip says why.
    QPalette palette = m_face->palette();
    // Taken from the recorder and not from the face, whose own palette may still hold the red of
    // an earlier refresh. The local variable hides palette(), hence the QWidget:: prefix.
    palette.setColor(QPalette::ButtonText, problem.isEmpty() ? QWidget::palette().color(QPalette::ButtonText)
                                                             : QColor(Qt::red));
    m_face->setPalette(palette);

    if (m_recording) {
        m_clearButton->hide();
    } else if (shortcut) {
        m_clearButton->setText(QStringLiteral("×"));
        m_clearButton->setToolTip(tr("Remove shortcut"));
        m_clearButton->setAccessibleName(tr("Remove shortcut"));
        m_clearButton->show();
    } else if (m_name.defaultShortcut()) {
        const QString restore = tr("Restore default shortcut (%1)").arg(m_name.defaultShortcut()->displayText());
        m_clearButton->setText(QStringLiteral("↺"));
        m_clearButton->setToolTip(restore);
        m_clearButton->setAccessibleName(restore);
        m_clearButton->show();
    } else {
        m_clearButton->hide();
    }
    showText();
}

int ShortcutRecorder::faceChromeWidth() const
{
    QStyleOptionButton option;
    option.initFrom(m_face);
    if (m_face->autoDefault() || m_face->isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // Without text, so that a style's smallest button width plays no part.
    return m_face->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), m_face).width();
}

QSize ShortcutRecorder::sizeHint() const
{
    const QFontMetrics metrics = m_face->fontMetrics();
    int widest = 0;
    for (const PhysicalKeyTable::Key &key : PhysicalKeyTable::allKeys()) {
        // Each known key is measured with all modifiers, so the widest text does not depend on the
        // shortcut now set.
        const KeyboardShortcut everyModifier(key.carbonKeyCode, KeyboardShortcut::knownModifiers);
        widest = std::max(widest, metrics.horizontalAdvance(everyModifier.displayText()));
    }
    for (const QString &text : {QStringLiteral("Ctrl+Alt+Shift+Super+…"), tr("Type shortcut"), tr("Set Shortcut")})
        widest = std::max(widest, metrics.horizontalAdvance(text));
    const int face = std::max(widest + faceChromeWidth(), m_face->sizeHint().width());
    // The clear button's room is kept while it is hidden, so the width never changes.
    const int spacing = layout() ? layout()->spacing() : 0;
    const int height = std::max(m_face->sizeHint().height(), m_clearButton->sizeHint().height());
    // With a widest text of 200, chrome of 20, spacing of 2 and a clear button of 24, the width is
    // 246.
    return {face + spacing + m_clearButton->sizeHint().width(), height};
}

void ShortcutRecorder::showText()
{
    // Never negative, even before the first layout, when the face may be narrower than its frame.
    // m_text stays whole, so a later resize can show more of it again.
    const int room = std::max(0, m_face->width() - faceChromeWidth());
    m_face->setText(m_face->fontMetrics().elidedText(m_text, Qt::ElideMiddle, room));
}
