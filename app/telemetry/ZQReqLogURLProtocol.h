#pragma once
// The request log's capture: an interceptor every HTTP client lists first (before the
// request-monitoring component's), switched on by startFetch(). A request the monitoring component has
// already taken (it carries the mark "com.apm.request.key") is not taken here, and the other way round.
#include "host/net/HttpInterceptor.h"

#include <string_view>

// The mark of a request taken by the monitoring component or the request log.
inline constexpr std::string_view kApmRequestMarkKey = "com.apm.request.key";

class ZQReqLogURLProtocol : public host::net::HttpInterceptor {
public:
    // Switches capture on for the environment: every client made afterwards lists the interceptor
    // first, and the shared client gets it now. A second call changes nothing.
    static void startFetch();
    static bool isFetching();

    // Not marked, and either of scheme "myapp" or of a URL without "frontapilog" and "crashlytics".
    static bool canInitWithRequest(const host::net::HttpRequest& request);

    void willSend(host::net::HttpRequest& request) override;
    void didComplete(const host::net::HttpRequest& request, const host::net::HttpResponse& response) override;

    // The interceptor's own label on the requests it took.
    static constexpr std::string_view kCapturedMark = "zq.reqlog";
};
