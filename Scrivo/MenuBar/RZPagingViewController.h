#pragma once

#include <QWidget>

// One page of a paged interface file, which also sets its index. It has no
// behaviour of its own.
class RZPagingViewController : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int pageIndex MEMBER pageIndex)

public:
    explicit RZPagingViewController(QWidget *parent = nullptr);

    int pageIndex = 0;
};
