#pragma once
// Facts of the hardware registry that requests and log announcements carry. The hardware-information
// reader of the device-identity library (KelvoHardwareInfo) provides them and installs itself at start-up.
#include <string>
#include <string_view>

class VeltraHardwareFacts {
public:
    static constexpr std::string_view kSeamName = "VeltraHardwareFacts";
    virtual ~VeltraHardwareFacts() = default;

    // The phone's regulatory model number; empty when the registry has none.
    virtual std::string regulatoryModelNumber() = 0;
};
