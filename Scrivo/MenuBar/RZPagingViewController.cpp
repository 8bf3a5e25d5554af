/*
 * A plain page widget that adds only an index to QWidget.
 */
#include "RZPagingViewController.h"

RZPagingViewController::RZPagingViewController(QWidget *parent)
    : QWidget(parent)
{
}
