#include "app/apm/ApmStartup.h"

#include "app/apm/KQApmProtocol.h"
#include "app/apm/KQApmSDK.h"
#include "app/apm/Nuvra.h"
#include "app/request/VeltraRequestServices.h"

#include <nlohmann/json.hpp>

void installRequestMonitoring(std::uint64_t serverState)
{
    KQApmProtocol::install();
    KQApmSDK::shared().startWithAppName("Veltra-iOS", serverState == 1 ? 2 : 1);
    VeltraRequestServices::current().requestFingerprint = [](const std::string& userAgent, const std::string& url) {
        return Nuvra::getNewNuvraStringWithuserAgent(userAgent, url);
    };
}
