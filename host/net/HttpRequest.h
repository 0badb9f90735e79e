#pragma once
// One HTTP request as the application builds it.
#include "host/foundation/Clock.h"
#include "host/net/HttpHeaders.h"
#include "host/net/Url.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace host::net {

struct HttpRequest {
    std::string url;
    // Upper-case method name: "GET", "POST", "PUT", "DELETE", "HEAD", "PATCH", ...
    std::string method = "GET";
    HttpHeaders headers;
    // Bytes sent as the body (none for an empty string).
    std::string body;
    // Real time allowed for the whole exchange; the client's default when unset.
    std::optional<Seconds> timeout;
    bool followRedirects = true;
    // The most reply body bytes kept; the client's default when unset. A larger reply fails with
    // DataLengthExceedsMaximum and no body (whatever answers is not trusted to be small).
    std::optional<std::size_t> maxResponseBytes;
    // Small labels the caller attaches (a monitoring component marks the requests it has taken);
    // they never go on the wire.
    std::map<std::string, std::string> marks;

    HttpRequest() = default;
    HttpRequest(std::string method, std::string url) : url(std::move(url)), method(std::move(method)) {}

    // A JSON body; "Content-Type: application/json" unless one was set.
    HttpRequest& setJsonBody(const nlohmann::json& value);
    // A form body ("a=1&b=2", unreserved characters kept); form content type unless one was set.
    HttpRequest& setFormBody(const QueryItems& items);
    // Bytes as given; the content type is set when one is given.
    HttpRequest& setRawBody(std::string bytes, std::string contentType = {});

    bool hasMark(const std::string& key) const { return marks.count(key) != 0; }
    std::string mark(const std::string& key) const;
    HttpRequest& setMark(std::string key, std::string value = "1");
};

} // namespace host::net
