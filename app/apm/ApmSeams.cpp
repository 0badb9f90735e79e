/*
 * Connects request monitoring to the request layer. installApmSeams puts a NuvraFingerprint into
 * the VeltraRequestFingerprint seam. From then on, each headerFields call returns Nuvra's
 * {"nuvra": value} object built from that request's user agent and URL.
 */
#include "app/apm/ApmSeams.h"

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

void installApmSeams() { AppSeam<VeltraRequestFingerprint>::install(std::make_shared<NuvraFingerprint>()); }
