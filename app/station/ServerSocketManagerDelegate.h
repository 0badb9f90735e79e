#pragma once
// What the station socket server tells the application, always on the main queue.
#include "app/station/TestHeader.h"

#include <optional>
#include <string>

class ServerSocketManagerDelegate {
public:
    virtual ~ServerSocketManagerDelegate() = default;

    // Every command other than the heartbeat and the prepare-status query, with its body text.
    virtual void onReceiveCommands(const TestHeader& header, const std::optional<std::string>& payload) = 0;

    // State reports: 1 listening, 2 a station connected, 3 the last station left, 4 closed.
    virtual void onBindSuccess() {}
    virtual void onClientConnect() {}
    virtual void onClientDisconnect() {}
    virtual void onServerClosed() {}
};
