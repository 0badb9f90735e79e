#pragma once
// A Bluetooth central of the simulated phone. Made by Handset::makeBluetoothCentral: it starts in the
// unknown state and, like the platform's central manager, is told the radio's state shortly after it
// is made (the profile's scripted reports) and on every later change; reports arrive on the main queue.
// Destroying it stops the reports.
#include <functional>
#include <memory>
#include <vector>

#include "host/device/HandsetProfile.h"
#include "host/foundation/RunLoop.h"

namespace host {
class AppEnvironment;
}

namespace host::device {

class HandsetRadios;

class BluetoothCentral {
public:
    ~BluetoothCentral();
    BluetoothCentral(const BluetoothCentral&) = delete;
    BluetoothCentral& operator=(const BluetoothCentral&) = delete;

    // 0 unknown, 1 resetting, 2 unsupported, 3 unauthorised, 4 powered off, 5 powered on.
    int state() const { return m_state; }
    void scanForPeripherals() { m_scanning = true; }
    void stopScan() { m_scanning = false; }
    bool isScanning() const { return m_scanning; }
    int reportCount() const { return m_reports; }

private:
    friend class HandsetRadios;
    BluetoothCentral(std::weak_ptr<HandsetRadios> radios, std::function<void(int)> onStateChange);
    // Main thread.
    void report(int state);

    std::weak_ptr<HandsetRadios> m_radios;
    std::function<void(int)> m_onStateChange;
    std::vector<RunLoop::TaskId> m_scripted;
    // The environment whose main loop holds the scripted reports.
    const AppEnvironment* m_scriptedIn = nullptr;
    int m_state = 0;
    int m_reports = 0;
    bool m_scanning = false;
};

} // namespace host::device
