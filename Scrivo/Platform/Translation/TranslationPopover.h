#pragma once

#include "Platform/Process/ChildProcess.h"
#include "Platform/Translation/TranslationPair.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class SerialQueue;

// The translation panel of a text: a frameless tool window attached below an
// anchor widget, its arrow on the top edge pointing at the anchor's visible
// bounds, following the anchor's window. It never covers the controls it is
// told to keep clear of: where the room below the text holds one, it hangs
// below the lowest of them, and where the screen has no room below, it opens
// above the text with its arrow on the bottom edge. It detects the text's language
// (CLD2), offers the installed Apertium pairs from that language with the
// user's own language first, and translates off the main thread, stopping a
// run that a newer request replaces. Presented is a two-way binding: the
// panel closes by itself on Escape, on a press outside it (except on the
// toggle control) and when the application loses focus, and says so through
// presentedChanged. Without a usable pair it says what to install.
// Main thread only.
class TranslationPopover : public QWidget
{
    Q_OBJECT

public:
    static constexpr int arrowHeight = 9;
    static constexpr int panelWidth = 320;

    explicit TranslationPopover(QWidget *anchor);
    ~TranslationPopover() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isPresented() const { return m_presented; }
    void setPresented(bool presented);
    // Presses on this control toggle the binding themselves, so they do not
    // count as presses outside the panel.
    void setToggleControl(QWidget *control) { m_toggleControl = control; }
    // A control of the anchor's window that the panel must never cover.
    void keepClearOf(QWidget *control) { m_keptClear.append(control); }

    QWidget *anchor() const { return m_anchor; }
    // The anchor's visible bounds in global coordinates.
    QRect anchorRect() const;
    // Where the arrow points, in global coordinates.
    QPoint arrowTip() const;
    // Whether the arrow is on the top edge (the panel below the text) or the bottom edge.
    bool arrowOnTop() const { return m_arrowOnTop; }
    QLocale::Language detectedLanguage() const { return m_detected; }
    // The pair the panel translates with; nothing while none is chosen.
    std::optional<TranslationPair> currentPair() const;

    QLabel *sourceLanguageLabel() const { return m_sourceLanguage; }
    QComboBox *targetChooser() const { return m_targetChooser; }
    QPlainTextEdit *translationView() const { return m_translationView; }
    QLabel *messageLabel() const { return m_message; }
    bool isTranslating() const { return m_translating; }

signals:
    void presentedChanged(bool presented);
    // A run ended with a translation or an error message.
    void translationFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void closeByItself();
    void followAnchorWindow();
    void updateVisibility();
    void reposition();
    void refreshChoices();
    void requestTranslation();
    void cancelTranslation();
    void showMessage(const QString &message);
    void finishTranslation(quint64 generation, const QString &translation, const QString &error);
    QPainterPath outline() const;
    // The global bounds of the visible controls the panel keeps clear of.
    QList<QRect> keptClearRects() const;
    void setArrowOnTop(bool onTop);

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_anchorWindow;
    QPointer<QWidget> m_toggleControl;
    QList<QPointer<QWidget>> m_keptClear;
    QString m_text;
    bool m_presented = false;
    int m_arrowX = panelWidth / 2;
    bool m_arrowOnTop = true;

    QLocale::Language m_detected = QLocale::AnyLanguage;
    QList<TranslationPair> m_choices;
    QString m_translatedKey;

    QLabel *m_sourceLanguage = nullptr;
    QComboBox *m_targetChooser = nullptr;
    QPlainTextEdit *m_translationView = nullptr;
    QLabel *m_message = nullptr;

    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<ChildProcess::Stopper> m_stopper;
    quint64 m_generation = 0;
    bool m_translating = false;
};
