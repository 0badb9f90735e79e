#pragma once
// The monitoring interceptor, placed first in every HTTP client (the request log, once a developer
// switches it on, goes before it and takes what it logs): it times each request to the
// business's own hosts and, when a reply came, hands one record of eleven keys to the upload manager.
// Requests it takes carry the mark "com.apm.request.key", so the request log leaves them alone.
#include "host/foundation/Object.h"
#include "host/net/HttpInterceptor.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

class KQApmProtocol : public host::net::HttpInterceptor, public host::Object {
public:
    // The interception test, in order: fetching off; already marked; a multipart upload; a scheme
    // other than http(s); otherwise yes when the URL holds a business domain and none of
    // "frontapilog", "bi-log", "crashlytics" (nor is one of our own collection URLs).
    static bool canInitWithRequest(const host::net::HttpRequest& request);

    void willSend(host::net::HttpRequest& request) override;
    void didComplete(const host::net::HttpRequest& request, const host::net::HttpResponse& response) override;

    // The record of a completed exchange (nothing without a reply).
    static std::optional<nlohmann::json> makeRecord(const host::net::HttpRequest& request,
                                                    const host::net::HttpResponse& response);

    // Puts the interceptor first in every client made from now on and in the shared client now
    // (once per environment).
    static void install();

    // The interceptor's own labels on a request it took.
    static constexpr std::string_view kStartMark = "kqapm.start"; // ms since 1970, "%.0f"
};
