#pragma once
// Decides the SIM item: the telephony service must report a usable SIM (a carrier with a mobile
// network code whose name is not a device's). On a model with two physical slots every slot the
// platform lists must hold one. Five counted checks on consecutive turns after the first, then the
// item fails; no alert, and station mode changes nothing.
#include "app/core/BaseTestService.h"
#include "host/device/HandsetProfile.h"

#include <optional>
#include <string>
#include <string_view>

class SimTestService : public BaseTestService {
public:
    SimTestService();
    ~SimTestService() override;

    void startTest() override;
    void stopTest() override;

    void refreshStatus();
    bool checkSimStatus();
    static bool isSideSIMCardOK(const std::optional<host::device::Carrier>& carrier);
    static bool isSupportDoubleCard();
    // Whether this model has two physical SIM slots.
    static bool localSupportDoubleCard();
    // The generation of a radio-access technology (2, 3, 4; 0 for any other).
    static int getNetworkClass(std::string_view technology);

    std::int32_t retryCheckCount() const { return mRetryCount; }

    // Plain settings with each operator's network support, read only for the log line.
    static constexpr std::string_view kOperatorSupportKeys[] = {"support_network_cmcc", "support_network_cucc",
                                                                "support_network_ctcc"};

private:
    void schedule(std::string name, void (*method)(SimTestService&));
};
