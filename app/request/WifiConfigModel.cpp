/*
 * Maps the three station-network keys onto their members. The schema is built once, on first call,
 * and all three keys are required.
 */
#include "app/request/WifiConfigModel.h"

const JsonSchema& WifiConfigModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .requiredField("machineShortId", &WifiConfigModel::m_machineShortId)
                                    .requiredField("wifiName", &WifiConfigModel::m_wifiName)
                                    .requiredField("wifiPassword", &WifiConfigModel::m_wifiPassword);
    return s;
}
