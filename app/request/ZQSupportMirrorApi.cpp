/*
 * Posts the product id to the mirror match endpoint and answers the reply's boolean "data".
 */
#include "app/request/ZQSupportMirrorApi.h"

#include "app/request/ReplyValues.h"

std::string ZQSupportMirrorApi::requestUrl() { return getOPTBaseRequestURL() + "lumara/match"; }

bool ZQSupportMirrorApi::saveResult()
{
    const auto& data = responseValue("data");
    // A null "data" gives false without asking boolValue.
    return responseCode() == 200 && !data.is_null() && veltra::boolValue(data);
}
