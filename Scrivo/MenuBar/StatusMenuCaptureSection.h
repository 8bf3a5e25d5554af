#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class StatusMenuActionRow;

// The capture commands at the top of the popover: Capture Text always, then
// Capture Table and Capture & Translate where this installation can do them,
// each below a divider.
class StatusMenuCaptureSection : public QWidget
{
    Q_OBJECT

public:
    StatusMenuCaptureSection(const QString &captureShortcut, const QString &tableShortcut,
                             const QString &translateShortcut, std::function<void()> captureText,
                             std::function<void()> captureTable, std::function<void()> captureAndTranslate,
                             QWidget *parent = nullptr);

    // The section's height with that many rows, dividers included.
    static int sectionHeight(int rowCount);
    // The rows, top to bottom.
    QList<StatusMenuActionRow *> rows() const { return m_rows; }

private:
    QList<StatusMenuActionRow *> m_rows;
};
