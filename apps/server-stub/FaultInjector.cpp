/*
 * Describes injected faults and hands out one per request. A Fault matches a method and a path,
 * each exact or "*", and is built from JSON with its fields checked; FaultInjector keeps a locked
 * list that add appends to, and take returns the most recently added matching fault and uses up
 * one of its times.
 */
#include "FaultInjector.h"

#include <cmath>

namespace stub {

bool Fault::matches(const std::string& requestMethod, const std::string& requestPath) const
{
    // "*" on either side matches anything; otherwise the match is exact, with no prefixes or
    // patterns.
    return (method == "*" || method == requestMethod) && (path == "*" || path == requestPath);
}

std::string Fault::kindName(Kind kind)
{
    switch (kind) {
    case Kind::None: return "none";
    case Kind::Status: return "status";
    case Kind::Garbage: return "garbage";
    case Kind::Drop: return "drop";
    case Kind::Json: return "json";
    }
    // Reached only for a value outside the enum's named cases.
    return "none";
}

nlohmann::json Fault::toJson() const
{
    return {{"method", method}, {"path", path}, {"kind", kindName(kind)}, {"status", status}, {"body", body},
            {"json", json}, {"delay", delaySeconds}, {"times", times}};
}

host::ErrorOr<Fault> Fault::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        return host::Error{400, "a fault is a JSON object"};
    Fault fault;
    // An absent key leaves the field as it is and succeeds; a present key that is not a string
    // fails the whole parse.
    auto text = [&](const char* key, std::string& out) -> bool {
        if (!value.contains(key))
            return true;
        if (!value[key].is_string())
            return false;
        out = value[key].get<std::string>();
        return true;
    };
    std::string kind = "none";
    if (!text("method", fault.method) || !text("path", fault.path) || !text("kind", kind) || !text("body", fault.body))
        return host::Error{400, "method, path, kind and body are texts"};
    if (fault.method.empty() || fault.path.empty())
        return host::Error{400, "method and path must not be empty"};
    if (kind == "none")
        fault.kind = Kind::None;
    else if (kind == "status")
        fault.kind = Kind::Status;
    else if (kind == "garbage")
        fault.kind = Kind::Garbage;
    else if (kind == "drop")
        fault.kind = Kind::Drop;
    else if (kind == "json")
        fault.kind = Kind::Json;
    else
        return host::Error{400, "unknown fault kind: " + kind};
    // A given status must be an integer from 100 to 599; without one, a json fault replies 200 and
    // the other kinds keep the status a Fault starts with.
    if (value.contains("status")) {
        if (!value["status"].is_number_integer() || value["status"].get<int>() < 100 || value["status"].get<int>() > 599)
            return host::Error{400, "status is an HTTP status code"};
        fault.status = value["status"].get<int>();
    } else if (fault.kind == Kind::Json) {
        fault.status = 200;
    }
    // Any JSON value is taken here, unchecked and for any kind.
    if (value.contains("json"))
        fault.json = value["json"];
    if (value.contains("delay")) {
        if (!value["delay"].is_number() || !std::isfinite(value["delay"].get<double>()) || value["delay"].get<double>() < 0 ||
            value["delay"].get<double>() > 600)
            return host::Error{400, "delay is a number of seconds from 0 to 600"};
        fault.delaySeconds = value["delay"].get<double>();
    }
    // Any integer is accepted: in take, a positive count drops by one per use and the fault is
    // removed at zero, zero never matches, and a negative count never runs out.
    if (value.contains("times")) {
        if (!value["times"].is_number_integer())
            return host::Error{400, "times is an integer"};
        fault.times = value["times"].get<int>();
    }
    return fault;
}

void FaultInjector::add(Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void FaultInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<Fault> FaultInjector::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

std::optional<Fault> FaultInjector::take(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Searching from the back lets the latest matching fault win over older ones.
    for (auto it = m_faults.rbegin(); it != m_faults.rend(); ++it) {
        if (!it->matches(method, path) || it->times == 0)
            continue;
        // The copy is made before the count drops, so its times shows the count before this use.
        Fault taken = *it;
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(std::next(it).base());
        return taken;
    }
    return std::nullopt;
}

} // namespace stub
