#include "host/device/BluetoothCentral.h"

#include "host/device/HandsetRadios.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"

namespace host::device {

BluetoothCentral::BluetoothCentral(std::weak_ptr<HandsetRadios> radios, std::function<void(int)> onStateChange)
    : m_radios(std::move(radios)), m_onStateChange(std::move(onStateChange))
{
}

BluetoothCentral::~BluetoothCentral()
{
    if (auto radios = m_radios.lock()) {
        radios->centralGone(this);
        // A manager kept to the end of the process may go after its environment, whose main loop
        // (and the reports scheduled on it) went with it.
        if (m_scriptedIn && AppEnvironment::currentOrNull() == m_scriptedIn)
            for (auto id : m_scripted)
                DispatchQueue::main().cancel(id);
    }
}

void BluetoothCentral::report(int state)
{
    m_state = state;
    ++m_reports;
    if (m_onStateChange)
        m_onStateChange(state);
}

} // namespace host::device
