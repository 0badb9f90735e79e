#include "app/apm/ApmStartup.h"

#include "app/apm/KQApmProtocol.h"
#include "app/apm/KQApmSDK.h"
#include "app/apm/Nuvra.h"
#include "app/core/AppSeam.h"
#include "app/request/VeltraRequestFingerprint.h"

#include <nlohmann/json.hpp>

namespace {

class NuvraFingerprint : public VeltraRequestFingerprint {
public:
    nlohmann::json headerFields(const std::string& userAgent, const std::string& url) override
    {
        return Nuvra::getNewNuvraStringWithuserAgent(userAgent, url);
    }
};

} // namespace

void installRequestFingerprint() { AppSeam<VeltraRequestFingerprint>::install(std::make_shared<NuvraFingerprint>()); }

void installRequestMonitoring(std::uint64_t serverState)
{
    KQApmProtocol::install();
    KQApmSDK::shared().startWithAppName("Veltra-iOS", serverState == 1 ? 2 : 1);
}
