#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class TranslationPopover;

// The translation window's content, 400 px wide: the handed-over text,
// centred and scrollable, with the translation panel attached to it, a
// divider, and the translate button that opens and closes the panel. The text
// is read from TranslationService::shared() every time the content is built:
// when the view is made and whenever translationVisible changes.
class MySwiftUIView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool translationVisible READ translationVisible WRITE setTranslationVisible NOTIFY translationVisibleChanged)

public:
    static constexpr int contentWidth = 400;

    explicit MySwiftUIView(std::optional<QString> originalText = std::nullopt, bool translationVisible = true,
                           QWidget *parent = nullptr);

    // Never shown.
    const std::optional<QString> &originalText() const { return m_originalText; }
    bool translationVisible() const { return m_translationVisible; }
    void setTranslationVisible(bool visible);

    QScrollArea *scrollView() const { return m_scrollView; }
    QLabel *textView() const { return m_text; }
    QPushButton *translateButton() const { return m_translateButton; }
    TranslationPopover *translationPopover() const { return m_popover; }

signals:
    void translationVisibleChanged(bool visible);

private:
    void buildContent();

    std::optional<QString> m_originalText;
    bool m_translationVisible;
    QScrollArea *m_scrollView = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_translateButton = nullptr;
    TranslationPopover *m_popover = nullptr;
};
