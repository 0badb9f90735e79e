#pragma once
// What a route's handler answers.
#include "host/net/HttpHeaders.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace host::net {

struct HttpServerResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    // Close the connection without sending anything (a server that vanished mid-request).
    bool dropConnection = false;

    void setContent(std::string content, std::string contentType);
    void setJson(const nlohmann::json& value, int statusCode = 200);
};

} // namespace host::net
