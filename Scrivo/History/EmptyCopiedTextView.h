#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

namespace Ui {
class EmptyCopiedTextView;
}

// What a history list shows while there is nothing in it: the content of
// EmptyCopiedTextView.ui, filling the view.
class EmptyCopiedTextView : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyCopiedTextView(QWidget *parent = nullptr);
    explicit EmptyCopiedTextView(const QRect &frame, QWidget *parent = nullptr);
    ~EmptyCopiedTextView() override;

    // The view the interface file holds.
    QWidget *contentView() const { return m_contentView; }

private:
    void loadContent();

    std::unique_ptr<Ui::EmptyCopiedTextView> m_ui;
    QWidget *m_contentView = nullptr;
};
