#pragma once
// What a route's handler answers.
#include "host/net/HttpHeaders.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace host::net {

struct HttpServerResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    // When set, the body is this file's contents, read and sent piece by piece as the client takes
    // it (large files are never held in memory whole); body is then ignored. A file that cannot be
    // opened when the response is sent answers 500.
    std::filesystem::path file;
    // Close the connection without sending anything (a server that vanished mid-request).
    bool dropConnection = false;

    void setContent(std::string content, std::string contentType);
    void setFile(std::filesystem::path path, std::string contentType);
    void setJson(const nlohmann::json& value, int statusCode = 200);
};

} // namespace host::net
