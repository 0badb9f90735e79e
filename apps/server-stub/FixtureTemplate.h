#pragma once
// Fills a fixture from the request it answers. Placeholders stand in string values:
//   {{method}} {{path}} {{seq}} {{now}} (seconds since 1970) {{now_ms}} {{uuid}}
//   {{query.KEY}} {{header.NAME}} {{match.N}} (the route's captures)
//   {{body.a.b}} (a field of a JSON body, or of a form body)
// A string that is exactly one placeholder takes the value's own JSON type ("{{body.items}}" can
// become an array, "{{now_ms}}" a number); placeholders inside longer text are replaced by text.
// An unknown placeholder gives null (whole value) or the empty string (inside text).
#include "host/net/HttpServerRequest.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace stub {

struct TemplateContext {
    const host::net::HttpServerRequest& request;
    std::uint64_t sequence = 0;
    double now = 0; // seconds since 1970
};

nlohmann::json renderTemplate(const nlohmann::json& fixture, const TemplateContext& context);

} // namespace stub
