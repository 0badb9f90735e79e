/*
 * Fetches the Wi-Fi configurations of the current operational centre and keeps them as models on
 * the object.
 */
#include "app/request/ZQWifiConfigApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/request/VeltraRequestOverlays.h"
#include "host/foundation/Log.h"

std::string ZQWifiConfigApi::requestUrl()
{
    std::string url = getTarvoModuleBaseUrl() +
                      "creative-inspection-server/kelvo-gateway/machine/all-wifi-info-by-operation-center-id"
                      "?operationalCentreId=";
    // A centre id of 0 leaves the parameter empty, so the URL ends with "?operationalCentreId=".
    if (std::int32_t centre = Util::intValueForKey("CurrentOprationalCentreId"); centre != 0)
        url += std::to_string(centre);
    return url;
}

bool ZQWifiConfigApi::saveResult()
{
    // The reply carries every station's passphrase: the log mask keeps them out of the log.
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    if (responseCode() == 200 && !data.is_null()) {
        auto list = JsonModel::arrayOfModels<WifiConfigModel>(data);
        // An accepted reply whose data does not map still returns true, but the list is reset to
        // empty.
        if (list.ok())
            m_wifiList = std::move(list.value());
        else
            m_wifiList.reset();
        return true;
    }
    std::string message;
    if (const auto& text = responseValue("resultMessage"); text.is_string())
        message = text.get<std::string>();
    // A missing or non-text "resultMessage" shows an empty error for 2 seconds.
    AppSeam<VeltraRequestOverlays>::current().showError(message, 2.0);
    return false;
}
