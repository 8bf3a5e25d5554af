/*
 * Builds the column of capture commands once, at construction: a row for text, then rows for
 * tables and translation if Capabilities reports them at that moment. The number of rows added
 * then fixes the section's height, so an existing section keeps its rows and height.
 */
#include "StatusMenuCaptureSection.h"

#include "MenuBar/StatusMenuActionRow.h"
#include "MenuBar/StatusMenuView.h"
#include "Platform/Capabilities/Capabilities.h"

#include <QVBoxLayout>

StatusMenuCaptureSection::StatusMenuCaptureSection(const QString &captureShortcut, const QString &tableShortcut,
                                                   const QString &translateShortcut, std::function<void()> captureText,
                                                   std::function<void()> captureTable,
                                                   std::function<void()> captureAndTranslate, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusMenuCaptureSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    // The rows are centred in the height the popover gives the section.
    layout->addStretch(1);
    // m_rows is still empty at the first row, so dividers fall only between rows, whichever of the
    // optional rows are left out.
    auto addRow = [this, layout](StatusMenuActionRow *row) {
        if (!m_rows.isEmpty())
            layout->addWidget(StatusMenuView::makeDivider(this));
        layout->addWidget(row);
        m_rows.append(row);
    };
    addRow(new StatusMenuActionRow(tr("Capture Text"), captureShortcut, true, std::move(captureText), this));
    const Capabilities capabilities = Capabilities::current();
    if (capabilities.tableCapture)
        addRow(new StatusMenuActionRow(tr("Capture Table"), tableShortcut, false, std::move(captureTable), this));
    if (capabilities.translation)
        addRow(new StatusMenuActionRow(tr("Capture & Translate"), translateShortcut, false,
                                       std::move(captureAndTranslate), this));
    layout->addStretch(1);
    setFixedHeight(sectionHeight(int(m_rows.size())));
}

int StatusMenuCaptureSection::sectionHeight(int rowCount)
{
    // One row takes 64 and each further row adds 41, its divider included: 105 for two rows, 146
    // for three. A count of zero also gives 64.
    return 64 + 41 * std::max(0, rowCount - 1);
}
