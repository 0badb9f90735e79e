/*
 * Builds the credential request URL on the production gateway, whatever server state is set.
 */
#include "app/request/GetOSSAuthApi.h"

#include "app/request/VeltraServerConfig.h"

std::string GetOSSAuthApi::requestUrl()
{
    return VeltraServerConfig::sharedInstance().productionGatewayURL(true) + "inspection/upload-info";
}
