/*
 * Delivers simulated location fixes and compass headings to registered listeners on the main
 * queue, taken from the profile's facts or from injected values. Each start call registers a
 * shared listener in the guarded state and schedules the profile's first value and timed steps,
 * which hold only weak pointers. It returns a Disposable that removes the listener; after that, or
 * once the facility is gone, pending deliveries do nothing. Injected values are posted and then
 * fanned out to copies of the listener lists.
 */
#include "host/device/HandsetLocation.h"

#include "host/device/HandsetFacility.h"

#include <tuple>
#include <utility>

namespace host::device {

struct HandsetLocation::LocationListener {
    std::function<void(const Location&)> onFix;
    std::function<void(int)> onFailure;
    // Owns the repeating fix closure, so dropping the listener lets the repetition stop.
    std::shared_ptr<void> keepAlive;
};

struct HandsetLocation::HeadingListener {
    std::function<void(const Heading&)> onHeading;
    std::function<void(int)> onFailure;
    std::function<void()> onCalibrationNeed;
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
        std::optional<Seconds> interval;
        std::vector<LocationStep> steps;
    };
    // Registration and the snapshot of the facts happen in one locked step, so the scheduled
    // deliveries use facts that belong together even if an overlay follows.
    auto start = m_state.with([&](State& s) {
        s.locationListeners.push_back(listener);
        // Denied when services are off or the authorization is neither always nor when-in-use.
        // Denial posts kLocationErrorDenied and schedules no fixes or steps.
        bool denied = !s.facts.servicesEnabled ||
                      (authorization != kLocationAuthorizedAlways && authorization != kLocationAuthorizedWhenInUse);
        return Start{denied, s.facts.fix, s.facts.fixDelay, s.facts.fixInterval, s.facts.fixes};
    });
    std::weak_ptr<LocationListener> weakListener = listener;
    std::weak_ptr<HandsetLocation> weakSelf = weak_from_this();
    if (start.denied) {
        postMain(weakSelf, [weakListener](HandsetLocation&) {
            if (auto l = weakListener.lock(); l && l->onFailure)
                l->onFailure(kLocationErrorDenied);
        });
    } else {
        if (start.fix) {
            // The profile's fix, then again every interval while the listener lives.
            auto repeat = std::make_shared<std::function<void()>>();
            std::weak_ptr<std::function<void()>> weakRepeat = repeat;
            *repeat = [weakListener, weakSelf, weakRepeat, fix = *start.fix, interval = start.interval] {
                if (!weakSelf.lock())
                    return;
                auto l = weakListener.lock();
                if (!l)
                    return;
                if (l->onFix)
                    l->onFix(fix);
                // Without an interval the fix is delivered once, after the profile's delay.
                if (interval)
                    if (auto again = weakRepeat.lock())
                        DispatchQueue::main().after(*interval, [again] { (*again)(); });
            };
            // The listener keeps the repetition alive; it ends with the listener.
            listener->keepAlive = repeat;
            // The first run holds only a weak pointer, so a listener disposed before the delay
            // gets nothing.
            DispatchQueue::main().after(start.delay, [weakRepeat] {
                if (auto r = weakRepeat.lock())
                    (*r)();
            });
        }
        for (const auto& step : start.steps) {
            // Each step fires at its own offset from this start, not from the previous step. A
            // step with both a fix and an error delivers only the fix when onFix is set.
            DispatchQueue::main().after(step.at, [weakListener, weakSelf, step] {
                if (!weakSelf.lock())
                    return;
                auto l = weakListener.lock();
                if (!l)
                    return;
                if (step.fix && l->onFix)
                    l->onFix(*step.fix);
                else if (step.error && l->onFailure)
                    l->onFailure(*step.error);
            });
        }
    }
    // The list holds the only lasting strong reference to the listener, so removing it ends all
    // pending deliveries. Nothing happens once the facility or the listener is gone.
    return Disposable([weakSelf, weakListener] {
        auto self = weakSelf.lock();
        auto l = weakListener.lock();
        if (self && l)
            self->m_state.with([&](State& s) { std::erase(s.locationListeners, l); });
    });
}

Disposable HandsetLocation::startHeadingUpdates(bool headingHardware, std::function<void(const Heading&)> onHeading,
                                                std::function<void(int)> onFailure, std::function<void()> onCalibrationNeed)
{
    // Without heading hardware nothing is registered and an empty Disposable is returned.
    if (!headingHardware)
        return Disposable();
    auto listener = std::make_shared<HeadingListener>(
        HeadingListener{std::move(onHeading), std::move(onFailure), std::move(onCalibrationNeed)});
    auto [heading, delay, steps] = m_state.with([&](State& s) {
        s.headingListeners.push_back(listener);
        return std::tuple{s.facts.heading, s.facts.headingDelay, s.facts.headings};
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
    for (const auto& step : steps) {
        DispatchQueue::main().after(step.at, [weakListener, weakSelf, step] {
            if (!weakSelf.lock())
                return;
            auto l = weakListener.lock();
            if (!l)
                return;
            // Per step, the first of heading, error and calibration need that is both present and
            // handled is delivered.
            if (step.heading && l->onHeading)
                l->onHeading(*step.heading);
            else if (step.error && l->onFailure)
                l->onFailure(*step.error);
            else if (step.calibration && l->onCalibrationNeed)
                l->onCalibrationNeed();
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
    // Injections arrive on a later main-queue turn and are dropped if the facility is gone by
    // then.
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

void HandsetLocation::injectHeadingFailure(int errorCode)
{
    postMain(weak_from_this(), [errorCode](HandsetLocation& self) { self.deliverHeadingFailure(errorCode); });
}

void HandsetLocation::injectHeadingCalibrationNeed()
{
    postMain(weak_from_this(), [](HandsetLocation& self) { self.deliverCalibrationNeed(); });
}

void HandsetLocation::deliverHeadingFailure(int code)
{
    // The copied shared pointers also keep each listener alive until the loop ends, even if a
    // handler disposes it.
    auto listeners = m_state.with([](const State& s) { return s.headingListeners; });
    for (auto& l : listeners)
        if (l->onFailure)
            l->onFailure(code);
}

void HandsetLocation::deliverCalibrationNeed()
{
    auto listeners = m_state.with([](const State& s) { return s.headingListeners; });
    for (auto& l : listeners)
        if (l->onCalibrationNeed)
            l->onCalibrationNeed();
}

void HandsetLocation::deferAuthorization(int status)
{
    // A later deferral replaces an earlier one; only the latest status is held.
    m_state.with([status](State& s) { s.deferredAuthorization = status; });
}

void HandsetLocation::announceDeferredAuthorization()
{
    // Exchanging with nothing clears the held status, so a second announce sends nothing. Unlike
    // announceAuthorization, this sends at once on the calling thread.
    auto status = m_state.with([](State& s) { return std::exchange(s.deferredAuthorization, std::nullopt); });
    if (status)
        m_authorization.sendNext(*status);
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
