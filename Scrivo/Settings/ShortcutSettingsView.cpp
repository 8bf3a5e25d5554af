/*
 * Builds a scrolling column with a row per offered shortcut and a button that resets them all at
 * once. The constructor calls shortcutRow() for each action the capabilities allow; every row gets
 * a recorder on the same registry, plus a lookup back into this view. A recorder calls it before
 * it stores a new shortcut, and actionUsing() then compares the shortcut with those of the other
 * rows. Changes reach the rows through the registry's signals, so restoreDefaults() touches no
 * recorder.
 */
#include "ShortcutSettingsView.h"

#include "MenuBar/ShortcutName.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Settings/ShortcutRecorder.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}

ShortcutSettingsView::ShortcutSettingsView(GlobalShortcutRegistry &registry, const Capabilities &capabilities,
                                           QWidget *parent)
    : QScrollArea(parent)
    , m_registry(registry)
    , m_capabilities(capabilities)
{
    setObjectName(QStringLiteral("ShortcutSettingsView"));
    setFrameShape(QFrame::NoFrame);
    // The keyboard goes to the controls, and the view scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shortcutColumn"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(44, 8, 44, 8);
    column->setSpacing(0);

    shortcutRow(column, tr("Capture Text"), ShortcutName::captureSC());
    if (m_capabilities.tableCapture)
        shortcutRow(column, tr("Capture Table"), ShortcutName::captureTableSC());
    if (m_capabilities.translation)
        shortcutRow(column, tr("Capture & Translate"), ShortcutName::captureAndTranslateSC());
    shortcutRow(column, tr("Open Scrivo"), ShortcutName::OpenScrivo());
    shortcutRow(column, tr("Open URLs detected from text"), ShortcutName::openURL());
    shortcutRow(column, tr("Clear Text Capture History"), ShortcutName::clearTCHistory());
    column->addWidget(divider());
    column->addSpacing(12);

    auto *buttonRow = new QHBoxLayout;
    auto *restore = new QPushButton(tr("Restore Defaults"));
    restore->setObjectName(QStringLiteral("restoreDefaultsButton"));
    connect(restore, &QPushButton::clicked, this, &ShortcutSettingsView::restoreDefaults);
    buttonRow->addWidget(restore);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addStretch(1);
    // The column has its layout and rows before it is handed over; from here on the scroll area
    // owns it.
    setWidget(content);
}

QSize ShortcutSettingsView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    QSize content = widget() ? widget()->sizeHint() : QSize();
    // Horizontal scrolling is off, so the width of a vertical bar that may appear is included;
    // otherwise the bar would take it from the rows.
    content.rwidth() += verticalScrollBar()->sizeHint().width();
    return content + QSize(frame, frame);
}

void ShortcutSettingsView::shortcutRow(QVBoxLayout *column, const QString &label, const HotKeyName &name)
{
    // m_recorders is still empty for the first row, which gets no line above it.
    if (!m_recorders.isEmpty())
        column->addWidget(divider());
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("row_") + name.rawValue());
    row->setFixedHeight(rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // A label with a buddy reads "&" as the mark of its access key.
    auto *text = new QLabel(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")));
    text->setTextFormat(Qt::PlainText);
    auto *recorder = new ShortcutRecorder(m_registry, name);
    // One width for every recorder: the widest shortcut any of them can show.
    recorder->setFixedWidth(recorder->sizeHint().width());
    recorder->setAccessibleName(label);
    text->setBuddy(recorder);
    layout->addWidget(text, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(recorder, 0, Qt::AlignVCenter);
    // The recorder passes itself as the one to leave out, so its own current shortcut is no
    // conflict.
    recorder->setConflictLookup(
        [this, recorder](const KeyboardShortcut &shortcut) { return actionUsing(shortcut, recorder); });
    column->addWidget(row);
    // The two lists grow together: m_labels[i] names the action of m_recorders[i], which
    // actionUsing() relies on.
    m_recorders.append(recorder);
    m_labels.append(label);
}

QString ShortcutSettingsView::actionUsing(const KeyboardShortcut &shortcut, const ShortcutRecorder *except) const
{
    for (int i = 0; i < m_recorders.size(); ++i) {
        if (m_recorders[i] == except)
            continue;
        // Read from the registry at each call, so the answer also covers changes made since the
        // rows were built. A row without a shortcut matches nothing.
        const std::optional<KeyboardShortcut> current = m_registry.shortcut(m_recorders[i]->name());
        if (current && current->normalized() == shortcut.normalized())
            return m_labels[i];
    }
    return {};
}

void ShortcutSettingsView::restoreDefaults()
{
    // No confirmation: a removed shortcut comes back too. Capture & Translate
    // is set even where it has no row.
    m_registry.resetToDefault(ShortcutName::captureSC());
    if (m_capabilities.tableCapture)
        m_registry.resetToDefault(ShortcutName::captureTableSC());
    m_registry.resetToDefault(ShortcutName::captureAndTranslateSC());
    m_registry.resetToDefault(ShortcutName::OpenScrivo());
    m_registry.resetToDefault(ShortcutName::openURL());
    // Clear Text Capture History gets its key with Shift+Super here, not the
    // Ctrl+Shift it starts with.
    const int key = ShortcutName::clearTCHistory().defaultShortcut().value().carbonKeyCode();
    m_registry.setShortcut(KeyboardShortcut(key, KeyboardShortcut::Shift | KeyboardShortcut::Command),
                           ShortcutName::clearTCHistory());
}
