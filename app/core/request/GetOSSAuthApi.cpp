/*
 * Builds the upload-info endpoint address on the production gateway base.
 */
#include "app/core/request/GetOSSAuthApi.h"

#include "app/core/request/VeltraServerConfig.h"

std::string GetOSSAuthApi::requestUrl()
{
    return VeltraServerConfig::sharedInstance().productionGatewayURL(true) + "inspection/upload-info";
}
