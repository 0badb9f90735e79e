#pragma once
// A request as an HttpServer hands it to a route's handler.
#include "host/net/HttpHeaders.h"
#include "host/net/Url.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::net {

struct HttpServerRequest {
    std::string method;
    // Decoded path, without the query.
    std::string path;
    // The request target as it stood on the request line ("/a%20b?x=1").
    std::string target;
    // The raw query text (without "?"), and its items decoded.
    std::string query;
    QueryItems queryItems;
    HttpHeaders headers;
    std::string body;
    std::string remoteAddress;
    std::uint16_t remotePort = 0;
    std::uint16_t localPort = 0;
    // Sub-matches of the route's pattern (index 0 is the whole path).
    std::vector<std::string> matches;

    std::string header(std::string_view name) const { return headers.value(name); }
    // The first query item of that key, or the empty string.
    std::string queryValue(std::string_view key) const;
};

} // namespace host::net
