#pragma once
// The station handler's Bluetooth probe. The station relies on the phone's Bluetooth, so the home
// screen asks the operator to restart it whenever the radio is not usable. Main thread only.
#include <functional>
#include <memory>

namespace host::device {
class BluetoothCentral;
}

class ZQBluetoothProbe : public std::enable_shared_from_this<ZQBluetoothProbe> {
public:
    static std::shared_ptr<ZQBluetoothProbe> create();

    // Keeps callBack and calls it (main thread) on every state the radio reports that is neither
    // powered on nor resetting, for as long as the central manager is kept. A manager still unknown
    // 3 s after the call is dropped, and the next probe makes a new one. The manager's reports and
    // the 3 s check hold the probe weakly: its release ends them.
    void checkBlueToothStatus(std::function<void()> callBack);
    // Made on first use; its reports reach centralManagerDidUpdateState.
    const std::shared_ptr<host::device::BluetoothCentral>& centralManager();
    bool hasCentralManager() const { return m_centralManager != nullptr; }
    void centralManagerDidUpdateState(int state);

private:
    ZQBluetoothProbe() = default;

    std::shared_ptr<host::device::BluetoothCentral> m_centralManager;
    std::function<void()> m_callBack;
};
