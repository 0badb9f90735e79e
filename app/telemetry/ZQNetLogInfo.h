#pragma once
// One captured request of the request log: what was asked, what came back and how long it took.
// Secrets of the storage credentials ("accessKeySecret", "securityToken") never reach a record: they
// are masked in the bodies and the URL before the record is kept.
#include "host/foundation/Object.h"
#include "host/net/HttpRequest.h"
#include "host/net/HttpResponse.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ZQNetLogInfo : public host::Object {
public:
    std::string url;            // absolute URL as sent ("" when none)
    std::int64_t statusCode = 0;
    double costTime = 0;        // milliseconds, start to end of the response
    std::string method;
    host::net::HttpResponse response;
    host::net::HttpRequest request;
    std::string data;           // the response body

    // Does nothing; answers NO.
    static bool save(const ZQNetLogInfo&) { return false; }

    // A record of an exchange, with the secrets masked.
    static std::shared_ptr<ZQNetLogInfo> make(const host::net::HttpRequest& request,
                                              const host::net::HttpResponse& response);
    // The text with the values of "accessKeySecret" and "securityToken" replaced by "***" (JSON,
    // form and query forms).
    static std::string redact(std::string_view text);
};

using ZQNetLogInfoPtr = std::shared_ptr<ZQNetLogInfo>;
