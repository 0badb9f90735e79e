/*
 * Simulates the phone's Bluetooth and Wi-Fi radios from a HandsetProfile, each kept in its own
 * guarded state. A Bluetooth central gets its profile script as delayed reports on the main queue,
 * and later radio changes reach it only through reportBluetoothState. Wi-Fi joins take their
 * outcome from the profile's per-network lists, record every request, and finish on the main
 * queue. store and overlay move both states to and from a profile.
 */
#include "host/device/HandsetRadios.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/HandsetFacility.h"
#include "host/foundation/AppEnvironment.h"

#include <algorithm>

#include <utility>

namespace host::device {

HandsetRadios::HandsetRadios(const HandsetProfile& profile)
{
    // The radio starts in the script's final state: steps A then B leave it at B, and an empty
    // script leaves it unknown.
    m_bluetooth.with([&](Bluetooth& b) {
        b.script = profile.bluetooth;
        b.radio = b.script.empty() ? kBluetoothStateUnknown : b.script.back().state;
    });
    m_wifi.with([&](WifiState& w) { w.wifi = profile.wifi; });
}

// ---- Bluetooth ----

std::shared_ptr<BluetoothCentral> HandsetRadios::makeBluetoothCentral(std::function<void(int)> onStateChange,
                                                                      bool allowed)
{
    // The central holds only a weak reference back to the radios, so a live central does not keep
    // them alive.
    auto central = std::shared_ptr<BluetoothCentral>(new BluetoothCentral(weak_from_this(), std::move(onStateChange)));
    // The raw pointer is registered and the script copied under the guard, so the scheduling below
    // works on a private copy.
    auto script = m_bluetooth.with([&](Bluetooth& b) {
        b.centrals.push_back(central.get());
        return b.script;
    });
    // Without permission the whole script shrinks to one unauthorized report at the first step's
    // delay. Steps at 2 s and 5 s become a single unauthorized report at 2 s, and an empty script
    // reports at 0 s.
    if (!allowed) {
        Seconds after = script.empty() ? Seconds(0) : script.front().after;
        script = {BluetoothStep{after, kBluetoothStateUnauthorized}};
    }
    std::weak_ptr<BluetoothCentral> weakCentral = central;
    std::weak_ptr<HandsetRadios> weakSelf = weak_from_this();
    central->m_scriptedIn = AppEnvironment::currentOrNull();
    for (std::size_t i = 0; i < script.size(); ++i) {
        bool last = i + 1 == script.size();
        int state = script[i].state;
        // Weak captures make a pending report do nothing once either the central or the radios are
        // destroyed.
        auto report = [weakCentral, weakSelf, state, last, allowed] {
            auto c = weakCentral.lock();
            auto self = weakSelf.lock();
            if (!c || !self)
                return;
            // The last scripted report tells the radio's state as it is by then.
            c->report(last && allowed ? self->bluetoothState() : state);
        };
        // Every delay runs from this call, not from the previous step: steps at 1 s and 3 s fire 1
        // s and 3 s after creation. The handles stay with the central.
        central->m_scripted.push_back(DispatchQueue::main().after(script[i].after, std::move(report)));
    }
    return central;
}

int HandsetRadios::bluetoothState() const
{
    return m_bluetooth.with([](const Bluetooth& b) { return b.radio; });
}

void HandsetRadios::setBluetoothState(int state)
{
    // Only stores the state. No central hears it until reportBluetoothState.
    m_bluetooth.with([state](Bluetooth& b) { b.radio = state; });
}

void HandsetRadios::reportBluetoothState(int state)
{
    // Iterates a copy, because a central's handler may re-enter m_bluetooth, for instance through
    // centralGone.
    auto centrals = m_bluetooth.with([](const Bluetooth& b) { return b.centrals; });
    for (auto* central : centrals) {
        // One central's handler may drop another: only those still registered are told.
        bool live = m_bluetooth.with([central](const Bluetooth& b) {
            return std::find(b.centrals.begin(), b.centrals.end(), central) != b.centrals.end();
        });
        // A central already in that state gets no duplicate report.
        if (live && central->state() != state)
            central->report(state);
    }
}

void HandsetRadios::centralGone(BluetoothCentral* central)
{
    // Removes every entry for that pointer. It is private and reached through the friend
    // BluetoothCentral.
    m_bluetooth.with([central](Bluetooth& b) { std::erase(b.centrals, central); });
}

// ---- Wi-Fi ----

std::vector<std::string> HandsetRadios::wifiSupportedInterfaces() const
{
    return m_wifi.with([](const WifiState& w) { return w.wifi.supportedInterfaces; });
}

std::optional<std::string> HandsetRadios::wifiSSID() const
{
    return m_wifi.with([](const WifiState& w) { return w.wifi.ssid; });
}

std::optional<std::string> HandsetRadios::wifiBSSID() const
{
    return m_wifi.with([](const WifiState& w) { return w.wifi.bssid; });
}

void HandsetRadios::setWifiNetwork(std::optional<std::string> ssid, std::optional<std::string> bssid)
{
    m_wifi.with([&](WifiState& w) {
        // Replaces the network whether or not Wi-Fi is enabled, and leaves any parked network
        // alone.
        w.wifi.ssid = std::move(ssid);
        w.wifi.bssid = std::move(bssid);
    });
}

bool HandsetRadios::wifiEnabled() const
{
    return m_wifi.with([](const WifiState& w) { return w.wifi.enabled; });
}

void HandsetRadios::switchWifi(bool on)
{
    m_wifi.with([on](WifiState& w) {
        w.wifi.enabled = on;
        // Parks only a network that exists, so switching off twice keeps the first parked one.
        if (!on) {
            if (w.wifi.ssid) {
                w.parkedSsid = std::exchange(w.wifi.ssid, std::nullopt);
                w.parkedBssid = std::exchange(w.wifi.bssid, std::nullopt);
            }
            return;
        }
        // Restores the parked network only when none was set while off, and clears the parking
        // either way.
        if (!w.wifi.ssid && w.parkedSsid) {
            w.wifi.ssid = std::exchange(w.parkedSsid, std::nullopt);
            w.wifi.bssid = std::exchange(w.parkedBssid, std::nullopt);
        }
    });
}

void HandsetRadios::joinWifi(std::string ssid, std::string passphrase, std::function<void(int)> completion)
{
    WifiJoinOutcome outcome = m_wifi.with([&](WifiState& w) {
        WifiJoinOutcome outcome;
        auto& join = w.wifi.join;
        // An exact SSID entry wins. Otherwise the "*" entry applies, and with neither the outcome
        // stays default-constructed.
        auto it = join.contains(ssid) ? join.find(ssid) : join.find(std::string_view("*"));
        if (it != join.end()) {
            // The cursor is keyed by the matched entry, so all SSIDs that fall to "*" share one
            // cursor. It clamps to the last outcome: with outcomes [a, b], joins get a, b, b, b.
            std::size_t& cursor = w.joinCursor[it->first];
            outcome = it->second[std::min(cursor, it->second.size() - 1)];
            ++cursor;
        }
        // Every join is recorded, matched or not, with the code it will report.
        w.joins.push_back(WifiJoinRequest{ssid, passphrase, outcome.code});
        return outcome;
    });
    auto finish = [ssid = std::move(ssid), outcome, completion = std::move(completion)](HandsetRadios& self) {
        // Joining another SSID clears the BSSID. Rejoining the current SSID keeps it.
        if (outcome.connects) {
            self.m_wifi.with([&](WifiState& w) {
                if (w.wifi.ssid != ssid) {
                    w.wifi.ssid = ssid;
                    w.wifi.bssid.reset();
                }
            });
        }
        if (completion)
            completion(outcome.code);
    };
    // Runs on the main queue only while the radios still exist. If they are gone, completion is
    // not called.
    postMain(weak_from_this(), std::move(finish));
}

std::vector<WifiJoinRequest> HandsetRadios::wifiJoinRequests() const
{
    return m_wifi.with([](const WifiState& w) { return w.joins; });
}

void HandsetRadios::store(HandsetProfile& into) const
{
    // Stores the script, not the current radio state.
    into.bluetooth = m_bluetooth.with([](const Bluetooth& b) { return b.script; });
    into.wifi = m_wifi.with([](const WifiState& w) { return w.wifi; });
}

ErrorOr<void> HandsetRadios::overlay(const nlohmann::json& patch)
{
    // The two radios keep their states apart; a fragment names either or both.
    nlohmann::json bluetooth = nlohmann::json::object();
    nlohmann::json wifi = nlohmann::json::object();
    // Each radio's fragment is rewrapped under its own key, and a missing key leaves an empty
    // object, so each overlayPart sees only its radio.
    if (patch.contains("bluetooth"))
        bluetooth["bluetooth"] = patch["bluetooth"];
    if (patch.contains("wifi"))
        wifi["wifi"] = patch["wifi"];
    auto applied = overlayPart(
        m_bluetooth, bluetooth, [](const Bluetooth& b, HandsetProfile& p) { p.bluetooth = b.script; },
        [](const HandsetProfile& p, Bluetooth& b) {
            // The radio follows a changed, non-empty script. An unchanged script keeps a state set
            // by hand.
            if (p.bluetooth != b.script && !p.bluetooth.empty())
                b.radio = p.bluetooth.back().state;
            b.script = p.bluetooth;
        });
    // A failed Bluetooth patch stops before Wi-Fi is touched.
    if (!applied)
        return applied;
    return overlayPart(
        m_wifi, wifi, [](const WifiState& w, HandsetProfile& p) { p.wifi = w.wifi; },
        [](const HandsetProfile& p, WifiState& w) { w.wifi = p.wifi; });
}

} // namespace host::device
