#include "host/device/HandsetLocation.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

struct HandsetLocation::LocationListener {
    std::function<void(const Location&)> onFix;
    std::function<void(int)> onFailure;
};

struct HandsetLocation::HeadingListener {
    std::function<void(const Heading&)> onHeading;
};

HandsetLocation::HandsetLocation(const HandsetProfile& profile)
{
    m_state.with([&](State& s) { s.facts = profile.location; });
}

HandsetLocation::~HandsetLocation() = default;

bool HandsetLocation::servicesEnabled() const
{
    return m_state.with([](const State& s) { return s.facts.servicesEnabled; });
}

Disposable HandsetLocation::startLocationUpdates(int authorization, std::function<void(const Location&)> onFix,
                                                 std::function<void(int)> onFailure)
{
    auto listener = std::make_shared<LocationListener>(LocationListener{std::move(onFix), std::move(onFailure)});
    struct Start {
        bool denied;
        std::optional<Location> fix;
        Seconds delay;
    };
    auto start = m_state.with([&](State& s) {
        s.locationListeners.push_back(listener);
        bool denied = !s.facts.servicesEnabled ||
                      (authorization != kLocationAuthorizedAlways && authorization != kLocationAuthorizedWhenInUse);
        return Start{denied, s.facts.fix, s.facts.fixDelay};
    });
    std::weak_ptr<LocationListener> weakListener = listener;
    std::weak_ptr<HandsetLocation> weakSelf = weak_from_this();
    if (start.denied) {
        postMain(weakSelf, [weakListener](HandsetLocation&) {
            if (auto l = weakListener.lock(); l && l->onFailure)
                l->onFailure(kLocationErrorDenied);
        });
    } else if (start.fix) {
        DispatchQueue::main().after(start.delay, [weakListener, weakSelf, fix = *start.fix] {
            if (!weakSelf.lock())
                return;
            if (auto l = weakListener.lock(); l && l->onFix)
                l->onFix(fix);
        });
    }
    return Disposable([weakSelf, weakListener] {
        auto self = weakSelf.lock();
        auto l = weakListener.lock();
        if (self && l)
            self->m_state.with([&](State& s) { std::erase(s.locationListeners, l); });
    });
}

Disposable HandsetLocation::startHeadingUpdates(bool headingHardware, std::function<void(const Heading&)> onHeading)
{
    if (!headingHardware)
        return Disposable();
    auto listener = std::make_shared<HeadingListener>(HeadingListener{std::move(onHeading)});
    auto [heading, delay] = m_state.with([&](State& s) {
        s.headingListeners.push_back(listener);
        return std::pair{s.facts.heading, s.facts.headingDelay};
    });
    std::weak_ptr<HeadingListener> weakListener = listener;
    std::weak_ptr<HandsetLocation> weakSelf = weak_from_this();
    if (heading) {
        DispatchQueue::main().after(delay, [weakListener, weakSelf, heading = *heading] {
            if (!weakSelf.lock())
                return;
            if (auto l = weakListener.lock(); l && l->onHeading)
                l->onHeading(heading);
        });
    }
    return Disposable([weakSelf, weakListener] {
        auto self = weakSelf.lock();
        auto l = weakListener.lock();
        if (self && l)
            self->m_state.with([&](State& s) { std::erase(s.headingListeners, l); });
    });
}

void HandsetLocation::injectLocation(const Location& fix)
{
    postMain(weak_from_this(), [fix](HandsetLocation& self) { self.deliverFix(fix); });
}

void HandsetLocation::injectLocationFailure(int errorCode)
{
    postMain(weak_from_this(), [errorCode](HandsetLocation& self) { self.deliverFailure(errorCode); });
}

void HandsetLocation::injectHeading(const Heading& heading)
{
    postMain(weak_from_this(), [heading](HandsetLocation& self) { self.deliverHeading(heading); });
}

void HandsetLocation::announceAuthorization(int status)
{
    postMain(weak_from_this(), [status](HandsetLocation& self) { self.m_authorization.sendNext(status); });
}

// Listeners are called on copies of the lists: a handler may start or stop updates.
void HandsetLocation::deliverFix(const Location& fix)
{
    auto listeners = m_state.with([](const State& s) { return s.locationListeners; });
    for (auto& l : listeners)
        if (l->onFix)
            l->onFix(fix);
}

void HandsetLocation::deliverFailure(int code)
{
    auto listeners = m_state.with([](const State& s) { return s.locationListeners; });
    for (auto& l : listeners)
        if (l->onFailure)
            l->onFailure(code);
}

void HandsetLocation::deliverHeading(const Heading& heading)
{
    auto listeners = m_state.with([](const State& s) { return s.headingListeners; });
    for (auto& l : listeners)
        if (l->onHeading)
            l->onHeading(heading);
}

void HandsetLocation::store(HandsetProfile& into) const
{
    into.location = m_state.with([](const State& s) { return s.facts; });
}

ErrorOr<void> HandsetLocation::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.location = s.facts; },
        [](const HandsetProfile& p, State& s) { s.facts = p.location; });
}

} // namespace host::device
