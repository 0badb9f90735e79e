#pragma once
// Faults the stub is told to answer with instead of its routes: per method and path, optionally a
// limited number of times. The newest matching fault wins.
#include "host/foundation/ErrorOr.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace stub {

struct Fault {
    enum class Kind {
        None, // answer normally (a delay alone)
        Status, // an HTTP status, with body (or a JSON envelope naming the failure)
        Garbage, // a 200 whose body is not what was promised (not JSON, though typed as JSON)
        Drop, // close the connection without a reply
        Json, // a given JSON reply, with status
    };

    // "*" for any method.
    std::string method = "*";
    // The request path exactly, or "*" for any.
    std::string path = "*";
    Kind kind = Kind::None;
    int status = 500;
    std::string body;
    nlohmann::json json;
    // Real seconds to wait before answering (or dropping).
    double delaySeconds = 0;
    // How many requests it answers; -1 for all.
    int times = -1;

    bool matches(const std::string& requestMethod, const std::string& requestPath) const;
    nlohmann::json toJson() const;
    // {"method","path","kind":"status|garbage|drop|json|none","status","body","json","delay","times"}.
    static host::ErrorOr<Fault> fromJson(const nlohmann::json& value);
    static std::string kindName(Kind kind);
};

class FaultInjector {
public:
    void add(Fault fault);
    void clear();
    std::vector<Fault> faults() const;
    // The fault that answers this request, if any (its count goes down by one).
    std::optional<Fault> take(const std::string& method, const std::string& path);

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
};

} // namespace stub
