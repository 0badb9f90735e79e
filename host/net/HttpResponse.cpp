/*
 * Parses the body as JSON without exceptions, turning any failure into CannotDecodeContentData.
 */
#include "host/net/HttpResponse.h"

#include <nlohmann/json.hpp>

namespace host::net {

ErrorOr<nlohmann::json> HttpResponse::json() const
{
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        return Error{static_cast<int>(NetErrorCode::CannotDecodeContentData), "the reply is not JSON"};
    return parsed;
}

} // namespace host::net
