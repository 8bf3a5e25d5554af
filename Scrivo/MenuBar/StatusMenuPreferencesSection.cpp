/*
 * Stacks two preference rows at a fixed height and gives each its starting value and its own
 * setter.
 */
#include "StatusMenuPreferencesSection.h"

#include "MenuBar/StatusMenuPreferenceRow.h"

#include <QVBoxLayout>

StatusMenuPreferencesSection::StatusMenuPreferencesSection(bool keepLineBreaks, bool openURLs,
                                                           std::function<void(bool)> setKeepLineBreaks,
                                                           std::function<void(bool)> setOpenURLs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusMenuPreferencesSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 11, 16, 11);
    layout->setSpacing(8);
    // The setter moves on into the row, which calls it directly; this section keeps no copy and
    // does not see the flips.
    m_keepLineBreaks = new StatusMenuPreferenceRow(tr("Keep line breaks"), keepLineBreaks,
                                                   std::move(setKeepLineBreaks), this);
    m_openURLs = new StatusMenuPreferenceRow(tr("Open URLs detected from captures"), openURLs, std::move(setOpenURLs),
                                             this);
    layout->addWidget(m_keepLineBreaks);
    layout->addWidget(m_openURLs);
    // Repeats the margins and the spacing set above, 11 + 13 + 8 + 13 + 11 = 56, so they have to
    // change together.
    setFixedHeight(11 + StatusMenuPreferenceRow::rowHeight + 8 + StatusMenuPreferenceRow::rowHeight + 11);
}
