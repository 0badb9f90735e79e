#pragma once
// The outcome of one HTTP request: the reply (when one came), the request as it went on the wire,
// timings, and the transport error (when the exchange failed).
#include "host/foundation/Clock.h"
#include "host/foundation/ErrorOr.h"
#include "host/net/HttpHeaders.h"
#include "host/net/NetError.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace host::net {

// Offsets from the start of the exchange, as libcurl measures them (real time).
struct HttpTimings {
    // Calendar time of the start, from the application's clock.
    Clock::WallTime start{};
    Seconds nameLookup{0};
    Seconds connect{0};
    Seconds tlsHandshake{0};
    Seconds firstByte{0};
    Seconds total{0};
};

struct HttpResponse {
    // 0 when no reply came.
    long statusCode = 0;
    // The final reply's header fields (after redirects).
    HttpHeaders headers;
    std::string body;
    // What went on the wire for the final attempt: "GET /path?q HTTP/1.1" and its header fields.
    std::string requestLine;
    HttpHeaders sentHeaders;
    // The URL finally fetched (after redirects).
    std::string effectiveUrl;
    // Real time from the start of the exchange to its end.
    Seconds elapsed{0};
    HttpTimings timings;
    std::optional<NetError> error;

    bool hasReply() const { return statusCode != 0; }
    // No transport error and a 2xx status.
    bool isSuccess() const { return !error && statusCode >= 200 && statusCode < 300; }
    // The body parsed as JSON; an error naming the parse failure otherwise.
    ErrorOr<nlohmann::json> json() const;
};

} // namespace host::net
