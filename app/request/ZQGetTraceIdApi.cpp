/*
 * Fetches this start-up's trace id and stores it encrypted under kTraceIdKey, or shows the
 * server's message on rejection.
 */
#include "app/request/ZQGetTraceIdApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/request/VeltraServerConfig.h"

std::string ZQGetTraceIdApi::requestUrl() { return getOPTBaseRequestURL() + "/app/trace/get-trace-id"; }

bool ZQGetTraceIdApi::saveResult()
{
    const auto& data = responseValue("data");
    if (responseCode() == 200 && !data.is_null()) {
        const auto& traceId = valueAtKeyPath(data, "traceId");
        // An accepted reply without "traceId" returns false without showing an overlay.
        if (traceId.is_null())
            return false;
        // A non-string id is stored as its JSON text, so the number 123 is stored as "123".
        Util::enSaveForKeyWithStringValue(kTraceIdKey, traceId.is_string() ? traceId.get<std::string>() : traceId.dump());
        return true;
    }
    const auto& message = responseValue("resultMessage");
    // A missing or non-text message shows an empty error.
    AppSeam<VeltraRequestOverlays>::current().showError(message.is_string() ? message.get<std::string>() : std::string(), 2.0);
    return false;
}
