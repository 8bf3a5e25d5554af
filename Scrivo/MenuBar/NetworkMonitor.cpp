/*
 * Cancels the held subscription on destruction, if one was ever set.
 */
#include "NetworkMonitor.h"

#include <QObject>

NetworkMonitor::~NetworkMonitor()
{
    if (monitor)
        QObject::disconnect(*monitor);
}
