#pragma once

#include "History/EmptyCopiedTextView.h"

// What the popover's history shows while there is nothing in it: the
// empty-history hint of the history lists, in the popover's type sizes.
class StatusMenuEmptyHistoryView : public EmptyCopiedTextView
{
    Q_OBJECT

public:
    static constexpr int minimumHeight = 52;
    static constexpr int messageWidth = 174;

    explicit StatusMenuEmptyHistoryView(QWidget *parent = nullptr);
};
