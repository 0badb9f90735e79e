/*
 * Supplies the default log-manager parts of the start-up services and reaches the instance that
 * the current application environment holds.
 */
#include "app/main/AppStartupServices.h"

#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"

AppStartupServices::AppStartupServices()
{
    // This reads the same "isCrashed" setting that startLogging resets to false, so it reports on
    // the last run only if it is asked before logging starts.
    isCrashed = [] { return Util::boolValueForKey("isCrashed"); };
    startLogging = [] {
        auto& logger = host::Logger::current();
        logger.installFileSink(host::Bundle::main().bundleIdentifier());
        Util::saveForKeyWithBoolValue("isCrashed", false);
        LOG_INFO("【Dorvane】iOS App Started Log \nversion:{} ", host::Bundle::main().shortVersion());
    };
}

AppStartupServices& AppStartupServices::current()
{
    return host::AppEnvironment::current().singleton<AppStartupServices>();
}
