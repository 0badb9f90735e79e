#include "host/device/IcmpEcho.h"

#include "host/device/Handset.h"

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
    stop();
    m_loop = RunLoop::current() ? RunLoop::current() : &RunLoop::main();
    m_started = true;
    std::weak_ptr<IcmpEcho> weak = weak_from_this();
    unsigned generation = m_generation;
    auto address = Handset::current().resolveHost(m_hostName);
    m_pending.push_back(loop().post([weak, generation, address] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (!address) {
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

void IcmpEcho::sendPing(std::vector<std::uint8_t>)
{
    if (!m_started || !m_address)
        return;
    std::uint16_t sequence = m_nextSequence++;
    ++m_sent;
    auto& handset = Handset::current();
    bool routed = handset.hasRoute() || m_address->starts_with("127.") || *m_address == "::1";
    bool answered = routed && handset.echoAnswered(*m_address);
    Seconds roundTrip = handset.echoRoundTrip();
    std::weak_ptr<IcmpEcho> weak = weak_from_this();
    unsigned generation = m_generation;
    m_pending.push_back(loop().post([weak, generation, sequence, routed] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (!routed) {
            if (self->m_delegate.didFailToSendPacket)
                self->m_delegate.didFailToSendPacket(sequence, kErrorNoRoute, "No route to host");
            return;
        }
        if (self->m_delegate.didSendPacket)
            self->m_delegate.didSendPacket(sequence);
    }));
    if (!answered)
        return;
    m_pending.push_back(loop().postAfter(roundTrip, [weak, generation, sequence] {
        auto self = weak.lock();
        if (!self || self->m_generation != generation)
            return;
        if (self->m_delegate.didReceiveResponse)
            self->m_delegate.didReceiveResponse(sequence);
    }));
}

void IcmpEcho::stop()
{
    ++m_generation;
    for (auto id : m_pending)
        loop().cancel(id);
    m_pending.clear();
    m_started = false;
    m_address.reset();
}

} // namespace host::device
