/*
 * Puts a capture button and its shortcut label in one row and passes clicks on to the delegate.
 */
#include "DVTakeSCMenuItemView.h"

#include "MenuBar/ViewStyling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

DVTakeSCMenuItemView::DVTakeSCMenuItemView(QWidget *parent)
    : QWidget(parent)
{
    setGeometry(0, 0, 400, 80);
    ViewStyling::setBackgroundColor(this, Qt::transparent);

    m_button = new QPushButton(tr("Capture Text"), this);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setFixedWidth(100);
    m_shortcut = new QLabel(tr("Super Shift C"), this);
    m_shortcut->setObjectName(QStringLiteral("shortcutLabel"));
    // At least the 60 px the layout gives it, wider when the font needs it.
    m_shortcut->setMinimumWidth(60);
    m_shortcut->setTextFormat(Qt::PlainText);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    layout->addWidget(m_shortcut, 0, Qt::AlignVCenter);
    // Takes up the spare width, so that the button stays at 16 and the label starts at 16 + 100 +
    // 16 = 132.
    layout->addStretch(1);

    // The delegate is looked up at each click, so it may be set or replaced after construction.
    // lock() keeps it alive until the call returns.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (const auto target = delegate.lock())
            target->takeScreenshot();
    });
}
