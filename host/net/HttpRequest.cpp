/*
 * Fills an HttpRequest's body, with each setter applying its own Content-Type rule, and reads or
 * writes the caller's marks.
 */
#include "host/net/HttpRequest.h"

#include <nlohmann/json.hpp>

namespace host::net {

HttpRequest& HttpRequest::setJsonBody(const nlohmann::json& value)
{
    // Compact output; invalid UTF-8 in strings is replaced instead of throwing.
    body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A Content-Type the caller set, in any casing, is kept.
    if (!headers.contains("Content-Type"))
        headers.set("Content-Type", "application/json");
    return *this;
}

HttpRequest& HttpRequest::setFormBody(const QueryItems& items)
{
    body = buildQuery(items);
    if (!headers.contains("Content-Type"))
        headers.set("Content-Type", "application/x-www-form-urlencoded");
    return *this;
}

HttpRequest& HttpRequest::setRawBody(std::string bytes, std::string contentType)
{
    body = std::move(bytes);
    // A given type overrides any existing one; an empty one leaves the headers untouched.
    if (!contentType.empty())
        headers.set("Content-Type", std::move(contentType));
    return *this;
}

std::string HttpRequest::mark(const std::string& key) const
{
    auto it = marks.find(key);
    // An absent key reads as empty; hasMark tells it apart from a mark set to "".
    return it == marks.end() ? std::string() : it->second;
}

HttpRequest& HttpRequest::setMark(std::string key, std::string value)
{
    marks[std::move(key)] = std::move(value);
    return *this;
}

} // namespace host::net
