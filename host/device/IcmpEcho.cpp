/*
 * Simulates a ping session whose every report is posted to the run loop chosen at start(), never
 * made from inside the call. start() resolves the host through the handset and posts didStart or
 * didFail. sendPing() asks the handset whether the address is routed and answered. An answered
 * request goes to the shared echo transport, whose reply comes back through replied(), which holds
 * the report until the profile's round trip has passed. m_generation ties every posted task and
 * reply to one start: stop() bumps it and cancels the tickets and tasks, so late work finds a
 * mismatch and does nothing.
 */
#include "host/device/IcmpEcho.h"

#include "host/device/Handset.h"
#include "host/net/EchoTransport.h"

namespace host::device {

std::shared_ptr<IcmpEcho> IcmpEcho::create(std::string hostName)
{
    return std::shared_ptr<IcmpEcho>(new IcmpEcho(std::move(hostName)));
}

IcmpEcho::IcmpEcho(std::string hostName) : m_hostName(std::move(hostName)) {}

IcmpEcho::~IcmpEcho() { stop(); }

RunLoop& IcmpEcho::loop() const { return m_loop ? *m_loop : RunLoop::main(); }

void IcmpEcho::start()
{
    // Stopping first bumps the generation, so any report still queued from an earlier start is
    // dropped rather than mixed into this one.
    stop();
    // The loop is fixed here and kept until the next start, so stop() later cancels tasks on the
    // same loop they were posted to.
    m_loop = RunLoop::current() ? RunLoop::current() : &RunLoop::main();
    m_started = true;
    std::weak_ptr<IcmpEcho> weak = weak_from_this();
    unsigned generation = m_generation;
    // The name is resolved now, but the outcome is only reported from the posted task.
    auto address = Handset::current().resolveHost(m_hostName);
    m_pending.push_back(loop().post([weak, generation, address] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (!address) {
            // A failed start leaves m_started false and no address, so sendPing ignores every
            // request until start succeeds.
            self->m_started = false;
            if (self->m_delegate.didFail)
                self->m_delegate.didFail(kErrorHostNotFound, "nodename nor servname provided, or not known");
            return;
        }
        self->m_address = address;
        if (self->m_delegate.didStart)
            self->m_delegate.didStart(*address);
    }));
}

void IcmpEcho::sendPing(std::vector<std::uint8_t> data)
{
    if (!m_started || !m_address)
        return;
    // The sequence is a 16-bit counter and wraps: after 65535 the next request gets 0.
    std::uint16_t sequence = m_nextSequence++;
    ++m_sent;
    auto& handset = Handset::current();
    bool routed = handset.hasRoute() || m_address->starts_with("127.") || *m_address == "::1";
    // A request to the local network without its permission goes out as far as the application can
    // tell, and nothing ever comes back.
    bool answered = routed && handset.localNetworkAllows(*m_address) && handset.echoAnswered(*m_address);
    Seconds roundTrip = handset.echoRoundTrip();
    std::weak_ptr<IcmpEcho> weak = weak_from_this();
    unsigned generation = m_generation;
    std::optional<std::string> sendError;
    if (answered) {
        // The request really goes out, to the loopback address the answering one stands for.
        if (auto* transport = host::net::EchoTransport::shared()) {
            // A UDP transport needs the handset's responder port; any other kind is given port 0.
            std::uint16_t port = transport->kind() == host::net::EchoTransportKind::Udp ? handset.echoResponderPort() : 0;
            RunLoop* target = &loop();
            auto sentAt = target->clock().now();
            // The token keeps the loop's external work open for at most kInFlightBound while the
            // reply is outstanding; the transport callback hands its report to the loop through
            // it.
            auto token = std::make_shared<RunLoop::ExternalWork>(target->beginExternalWork(kInFlightBound));
            auto ticket = transport->send(handset.echoLoopback(), port, data,
                                          [weak, generation, sequence, sentAt, roundTrip, token] {
                                              // The transport's thread: the report belongs to the loop,
                                              // which may be gone by the time a late reply comes.
                                              token->postAndRelease([weak, generation, sequence, sentAt, roundTrip] {
                                                  if (auto self = weak.lock())
                                                      self->replied(generation, sequence, sentAt, roundTrip);
                                              });
                                          });
            if (ticket.ok()) {
                // A continuous pinger sends ten a second: requests this old have long had their
                // answer or never will.
                if (m_tickets.size() >= kTicketsKept) {
                    transport->cancel(m_tickets.front());
                    m_tickets.erase(m_tickets.begin());
                }
                m_tickets.push_back(ticket.value());
                ++m_onWire;
            } else {
                sendError = ticket.error().reason;
            }
        }
    }
    // Once 256 task ids pile up, the oldest 64 are forgotten without being cancelled, since those
    // tasks have long since run.
    if (m_pending.size() >= kTicketsKept * 4)
        m_pending.erase(m_pending.begin(), m_pending.begin() + kTicketsKept); // run long ago
    // The report is chosen in order: no route, then a transport send error (also reported as
    // kErrorNoRoute), else didSendPacket. An unanswered routed request still reports as sent.
    m_pending.push_back(loop().post([weak, generation, sequence, routed, sendError] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (!routed) {
            if (self->m_delegate.didFailToSendPacket)
                self->m_delegate.didFailToSendPacket(sequence, kErrorNoRoute, "No route to host");
            return;
        }
        if (sendError) {
            if (self->m_delegate.didFailToSendPacket)
                self->m_delegate.didFailToSendPacket(sequence, kErrorNoRoute, *sendError);
            return;
        }
        if (self->m_delegate.didSendPacket)
            self->m_delegate.didSendPacket(sequence);
    }));
}

void IcmpEcho::replied(unsigned generation, std::uint16_t sequence, Clock::Instant sentAt, Seconds roundTrip)
{
    // A reply belonging to a start that has since been stopped is ignored.
    if (m_generation != generation)
        return;
    std::weak_ptr<IcmpEcho> weak = weak_from_this();
    auto report = [weak, generation, sequence] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (self->m_delegate.didReceiveResponse)
            self->m_delegate.didReceiveResponse(sequence);
    };
    // Never earlier than the phone's round trip: a slow gateway stays slow, on the loop's clock.
    auto elapsed = std::chrono::duration_cast<Seconds>(loop().clock().now() - sentAt);
    // For example, a round trip of 0.05 s with a loopback reply after 0.002 s posts the report
    // 0.048 s later; a reply slower than the round trip is posted at once.
    Seconds remaining = roundTrip - elapsed;
    if (remaining > Seconds(0))
        m_pending.push_back(loop().postAfter(remaining, report));
    else
        m_pending.push_back(loop().post(report));
}

void IcmpEcho::stop()
{
    // Bumping the generation first makes any transport callback or posted report still in flight a
    // no-op.
    ++m_generation;
    if (!m_tickets.empty()) {
        if (auto* transport = host::net::EchoTransport::shared())
            for (auto ticket : m_tickets)
                transport->cancel(ticket);
        m_tickets.clear();
    }
    // Cancelled on loop(), which is still the loop the tasks were posted to, since m_loop is only
    // changed by start().
    for (auto id : m_pending)
        loop().cancel(id);
    m_pending.clear();
    m_started = false;
    m_address.reset();
}

} // namespace host::device
