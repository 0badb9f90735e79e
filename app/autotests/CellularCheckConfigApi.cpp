/*
 * Builds the gateway probe's address from the optional base URL, empty when none is set.
 */
#include "app/autotests/CellularCheckConfigApi.h"

std::string CellularCheckConfigApi::requestUrl()
{
    return getBaseRequestUrl().value_or(std::string()) + "cms/othersetting?projectKey=VeltraAppGateway";
}
