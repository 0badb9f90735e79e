/*
 * Reports an unusable Bluetooth radio to a callback. The central manager is made lazily, and its
 * state reports are routed back through a weak pointer to centralManagerDidUpdateState.
 * checkBlueToothStatus forces the manager into being, stores the callback and schedules a 3 s
 * check that drops a manager that never reported.
 */
#include "app/station/ZQBluetoothProbe.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

namespace {

// How long a new manager may stay without a state before it is given up.
constexpr double kUnknownStateTimeout = 3.0;

} // namespace

// The constructor is private so that every probe is owned by a shared_ptr; without that,
// weak_from_this would be empty and every report would be dropped.
std::shared_ptr<ZQBluetoothProbe> ZQBluetoothProbe::create() { return std::shared_ptr<ZQBluetoothProbe>(new ZQBluetoothProbe); }

const std::shared_ptr<host::device::BluetoothCentral>& ZQBluetoothProbe::centralManager()
{
    if (!m_centralManager) {
        std::weak_ptr<ZQBluetoothProbe> weak = weak_from_this();
        m_centralManager = host::device::Handset::current().makeBluetoothCentral([weak](int state) {
            if (auto self = weak.lock())
                self->centralManagerDidUpdateState(state);
        });
    }
    return m_centralManager;
}

void ZQBluetoothProbe::checkBlueToothStatus(std::function<void()> callBack)
{
    // Making the manager is what makes the platform report the radio's state.
    centralManager()->stopScan();
    // A second call replaces the first callback, so later reports reach only the newest one.
    m_callBack = std::move(callBack);
    std::weak_ptr<ZQBluetoothProbe> weak = weak_from_this();
    host::DispatchQueue::main().after(host::Seconds(kUnknownStateTimeout), [weak] {
        auto self = weak.lock();
        // Only a manager whose state is still unknown is dropped; the next centralManager() call
        // then builds a fresh one.
        if (self && self->m_centralManager && self->m_centralManager->state() == host::device::kBluetoothStateUnknown)
            self->m_centralManager.reset();
    });
}

void ZQBluetoothProbe::centralManagerDidUpdateState(int state)
{
    LOG_INFO("peripheralState = {}", state);
    // Usable or transient states are only logged; every other state fires the callback, once per
    // report.
    if (state == host::device::kBluetoothStatePoweredOn || state == host::device::kBluetoothStateResetting)
        return;
    if (m_callBack)
        m_callBack();
}
