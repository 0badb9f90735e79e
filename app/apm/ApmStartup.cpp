/*
 * Starts monitoring in two steps: the interceptor is installed first, then the SDK records the
 * name and state.
 */
#include "app/apm/ApmStartup.h"

#include "app/apm/KQApmProtocol.h"
#include "app/apm/KQApmSDK.h"

#include <cstdint>

void installRequestMonitoring(const std::string& appName, int sdkState)
{
    KQApmProtocol::install();
    KQApmSDK::shared().startWithAppName(appName, static_cast<std::uint64_t>(sdkState));
}
