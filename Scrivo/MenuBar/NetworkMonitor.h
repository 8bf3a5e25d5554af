#pragma once

#include "Platform/Dispatch/SerialQueue.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

// Holds a subscription to network reachability (QNetworkInformation) for
// whoever sets one up; nothing does yet. Destroying it cancels the subscription.
class NetworkMonitor
{
public:
    NetworkMonitor() = default;
    ~NetworkMonitor();
    NetworkMonitor(const NetworkMonitor &) = delete;
    NetworkMonitor &operator=(const NetworkMonitor &) = delete;

    std::optional<QMetaObject::Connection> monitor;
    std::shared_ptr<SerialQueue> queue;
    std::function<void(bool)> connectivityStatusChanged;
};
