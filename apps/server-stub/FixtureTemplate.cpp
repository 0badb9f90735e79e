/*
 * Renders a fixture against the request it answers by walking objects and arrays and rewriting
 * string values that hold "{{...}}" placeholders. renderTemplate recurses, renderString finds the
 * placeholders, lookup resolves each name from the request and the TemplateContext, and asText
 * turns a value into text when it sits inside longer text. Object keys and non-string leaves pass
 * through unchanged.
 */
#include "FixtureTemplate.h"

#include "host/foundation/Uuid.h"
#include "host/net/Url.h"

#include <cmath>

namespace stub {

namespace {

// The request body as JSON: a JSON body as it is, a form body as an object of its fields.
nlohmann::json bodyJson(const host::net::HttpServerRequest& request)
{
    // JSON is tried first whatever the Content-Type, so a body such as "5" yields the number 5
    // even when it was sent as a form.
    auto parsed = nlohmann::json::parse(request.body, nullptr, false);
    if (!parsed.is_discarded())
        return parsed;
    if (request.header("Content-Type").find("application/x-www-form-urlencoded") != std::string::npos) {
        nlohmann::json form = nlohmann::json::object();
        for (const auto& [k, v] : host::net::parseQuery(request.body))
            form[k] = v;
        return form;
    }
    // A body that is neither gives null, so every "body.*" lookup then resolves to null.
    return nullptr;
}

nlohmann::json lookup(const std::string& name, const TemplateContext& context)
{
    const auto& request = context.request;
    if (name == "method")
        return request.method;
    if (name == "path")
        return request.path;
    if (name == "seq")
        return context.sequence;
    if (name == "now")
        return static_cast<std::int64_t>(context.now);
    // "now" truncates the seconds while "now_ms" rounds the milliseconds. For example, now =
    // 12.0004 gives 12 and 12000.
    if (name == "now_ms")
        return static_cast<std::int64_t>(std::llround(context.now * 1000.0));
    if (name == "uuid")
        return host::Uuid::generateString();
    auto dot = name.find('.');
    if (dot == std::string::npos)
        return nullptr;
    // The name is split at the first dot only, so "body.a.b" has scope "body" and key "a.b", and a
    // header key keeps any further dots.
    auto scope = name.substr(0, dot);
    auto key = name.substr(dot + 1);
    if (scope == "query") {
        for (const auto& [k, v] : request.queryItems)
            if (k == key)
                return v;
        return nullptr;
    }
    if (scope == "header") {
        auto value = request.headers.get(key);
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    }
    if (scope == "match") {
        try {
            // A key that is not a number makes stoul throw, and the placeholder becomes null; an
            // index past the captures is also null.
            auto index = std::stoul(key);
            return index < request.matches.size() ? nlohmann::json(request.matches[index]) : nlohmann::json(nullptr);
        } catch (...) {
            return nullptr;
        }
    }
    if (scope == "body") {
        nlohmann::json value = bodyJson(request);
        std::size_t start = 0;
        // Walks the key one dot-separated part at a time, indexing objects by name and arrays by
        // number. For example, body {"items":[{"id":7}]} with key "items.0.id" yields 7, and a
        // missing member or a part applied to a scalar yields null.
        while (start <= key.size()) {
            auto end = key.find('.', start);
            auto part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (value.is_object() && value.contains(part)) {
                // The member is copied into a new json first, because value[part] refers into
                // value, which the assignment then replaces.
                value = nlohmann::json(value[part]);
            } else if (value.is_array()) {
                try {
                    auto index = std::stoul(part);
                    if (index >= value.size())
                        return nullptr;
                    value = nlohmann::json(value[index]);
                } catch (...) {
                    return nullptr;
                }
            } else {
                return nullptr;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return value;
    }
    return nullptr;
}

std::string asText(const nlohmann::json& value)
{
    // Null becomes empty text, so an unknown placeholder disappears inside a longer string.
    // Non-strings are dumped, so 42 becomes "42" and [1,2] becomes "[1,2]".
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

nlohmann::json renderString(const std::string& text, const TemplateContext& context)
{
    auto open = text.find("{{");
    if (open == std::string::npos)
        return text;
    // Exactly one placeholder: keep the value's type.
    if (open == 0 && text.size() >= 4 && text.compare(text.size() - 2, 2, "}}") == 0 &&
        text.find("{{", 2) == std::string::npos && text.find("}}") == text.size() - 2)
        return lookup(text.substr(2, text.size() - 4), context);
    // Mixed text: each "{{name}}" is replaced by its text form and the rest is copied. With seq 3,
    // "id-{{seq}}-x" renders as "id-3-x".
    std::string out;
    std::size_t pos = 0;
    while (open != std::string::npos) {
        auto close = text.find("}}", open + 2);
        // An unclosed "{{" ends the scan, and everything from pos onward, that opening included,
        // is copied literally.
        if (close == std::string::npos)
            break;
        out += text.substr(pos, open - pos);
        out += asText(lookup(text.substr(open + 2, close - open - 2), context));
        pos = close + 2;
        open = text.find("{{", pos);
    }
    out += text.substr(pos);
    return out;
}

} // namespace

nlohmann::json renderTemplate(const nlohmann::json& fixture, const TemplateContext& context)
{
    // Only string values are rendered. Numbers, booleans and null are returned as given, and
    // object keys are copied without rendering.
    if (fixture.is_string())
        return renderString(fixture.get<std::string>(), context);
    if (fixture.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, value] : fixture.items())
            out[key] = renderTemplate(value, context);
        return out;
    }
    if (fixture.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& value : fixture)
            out.push_back(renderTemplate(value, context));
        return out;
    }
    return fixture;
}

} // namespace stub
