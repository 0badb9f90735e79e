#pragma once
// A hook that sees every request of a client: before it leaves (and may change it) and after it
// ends. Interceptors run in order for willSend and in reverse order for didComplete, so the first
// one wraps all the others, as the outermost layer.
#include "host/net/HttpRequest.h"
#include "host/net/HttpResponse.h"

#include <functional>
#include <memory>

namespace host::net {

class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    // On the thread that calls HttpClient::send, before the request is handed to the network.
    virtual void willSend(HttpRequest& request) {}
    // On the request's callback queue, before the caller's callback; also for a cancelled request
    // (whose callback is not called), with a Cancelled error.
    virtual void didComplete(const HttpRequest& request, const HttpResponse& response) {}
};

using HttpInterceptorFactory = std::function<std::shared_ptr<HttpInterceptor>()>;

} // namespace host::net
