#pragma once
// One ping: resolves the host, sends one echo request and tells every waiting callback whether an
// answer came before the time-out. Callers that ask while an attempt runs share it (one request,
// the same answer for all). Used by the gateway monitor, the display page (the station's address)
// and the permission helper (the local-network prompt).
//
// The echo component and the time-out live on the main thread. pingWithBlock may be called from any
// thread: from another thread the attempt is handed to the main thread and the caller never waits
// for it. An attempt keeps the helper alive until it ends (at most `timeout` seconds).
#include "host/device/IcmpEcho.h"
#include "host/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PingHelper : public std::enable_shared_from_this<PingHelper> {
public:
    using Completion = std::function<void(bool success)>;
    static constexpr double kDefaultTimeout = 2.0;

    static std::shared_ptr<PingHelper> create();
    PingHelper(const PingHelper&) = delete;
    PingHelper& operator=(const PingHelper&) = delete;
    ~PingHelper();

    std::string host() const;
    // Stores the host and prepares a new echo component for it (main thread).
    void setHost(std::string host);
    std::string hostForCheck() const;
    void setHostForCheck(std::string host);
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }

    // Queues block (when given) and starts an attempt unless one runs.
    void pingWithBlock(Completion block);
    // A new attempt at host with the time-out armed (main thread).
    void startPing();
    // The same at hostForCheck, without a time-out.
    void doubleCheck();
    // Ends the attempt: every queued block hears success, once.
    void endWithFlag(bool success);
    void pingTimeOut();

    bool isPinging() const;
    const std::shared_ptr<host::device::IcmpEcho>& pingFoundation() const { return m_pingFoundation; }
    std::size_t waitingCount() const;

private:
    PingHelper() = default;
    void startAttempt(const std::string& target, bool armTimeout);
    std::shared_ptr<host::device::IcmpEcho> makeComponent(const std::string& target);
    void startOnMain();
    void logFailure(const std::string& reason) const;

    mutable std::mutex m_lock; // completionBlocks, isPinging, host texts
    std::vector<Completion> m_completionBlocks;
    bool m_isPinging = false;
    bool m_startQueued = false;
    std::string m_host;
    std::string m_hostForCheck;
    double m_timeout = kDefaultTimeout;
    std::shared_ptr<host::device::IcmpEcho> m_pingFoundation; // main thread
    host::RunLoop::TaskId m_timeoutTask = 0;                 // main thread
};
