#pragma once
// The ICMP echo component of the simulated phone: resolve a host, start, send echo requests, stop.
// The handset decides which addresses answer (its gateway, its own and loop-back addresses, the
// profile's answering list): a request to one of them really goes out, to the loopback address it
// stands for (host::net::EchoTransport), and its reply is reported no earlier than the profile's
// round trip; an address that does not answer gets no packet at all. Nothing leaves the machine.
// A request to an address of the local network needs the handset's local-network permission: the
// first one raises its prompt, and while it is not granted requests go unanswered (sent, no reply).
// Reports arrive on the run loop of the thread that called start() (the main loop when that thread
// has none), never inside the call that caused them; after stop() nothing more is reported.
#include "host/foundation/RunLoop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

class IcmpEcho : public std::enable_shared_from_this<IcmpEcho> {
public:
    // Error codes of the reports.
    static constexpr int kErrorHostNotFound = 8;   // the name does not resolve
    static constexpr int kErrorNoRoute = 65;       // no interface can carry the request
    // How long an echo in flight holds its loop's external-work token (real time): a loopback reply
    // comes within microseconds, so fast mode waits this long at most and never on a silence.
    static constexpr auto kInFlightBound = std::chrono::milliseconds(200);
    static constexpr std::size_t kTicketsKept = 64;

    struct Delegate {
        std::function<void(const std::string& address)> didStart = nullptr;
        std::function<void(int code, const std::string& reason)> didFail = nullptr;
        std::function<void(std::uint16_t sequence)> didSendPacket = nullptr;
        std::function<void(std::uint16_t sequence, int code, const std::string& reason)> didFailToSendPacket = nullptr;
        std::function<void(std::uint16_t sequence)> didReceiveResponse = nullptr;
    };

    static std::shared_ptr<IcmpEcho> create(std::string hostName);
    ~IcmpEcho();

    const std::string& hostName() const { return m_hostName; }
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // Resolves the host; didStart or didFail follows.
    void start();
    // One echo request; didSendPacket (then didReceiveResponse when the address answers) or
    // didFailToSendPacket follows. Ignored before a successful start.
    void sendPing(std::vector<std::uint8_t> data = {});
    void stop();

    const std::optional<std::string>& hostAddress() const { return m_address; }
    std::uint16_t nextSequenceNumber() const { return m_nextSequence; }
    std::size_t packetsSent() const { return m_sent; }
    // Requests that really went out on loopback (those to answering addresses).
    std::size_t packetsOnWire() const { return m_onWire; }

private:
    explicit IcmpEcho(std::string hostName);
    RunLoop& loop() const;
    void replied(unsigned generation, std::uint16_t sequence, Clock::Instant sentAt, Seconds roundTrip);

    std::string m_hostName;
    Delegate m_delegate;
    std::optional<std::string> m_address;
    RunLoop* m_loop = nullptr;
    std::vector<RunLoop::TaskId> m_pending;
    std::vector<std::uint64_t> m_tickets; // the transport's requests in flight
    std::uint16_t m_nextSequence = 0;
    std::size_t m_sent = 0;
    std::size_t m_onWire = 0;
    bool m_started = false;
    unsigned m_generation = 0; // bumped by stop(): reports of an earlier start are dropped
};

} // namespace host::device
