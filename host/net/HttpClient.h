#pragma once
// An HTTP client on libcurl's multi interface, with one network thread per client. Requests may be
// sent from any thread; their callbacks run on the main queue (or a queue the caller names), never
// synchronously inside send().
//
// While a request is in flight the client holds an ExternalWork token of the main run loop, so a
// loop on a ManualClock waits for the reply instead of jumping ahead to a time-out that lies in
// virtual time. The HTTP time-out itself is libcurl's, in real time.
//
// Every reply has a size cap (Configuration::maxResponseBytes, or the request's own): a larger one
// ends the exchange with DataLengthExceedsMaximum, so memory stays bounded whatever answers.
//
// Traffic never goes through a proxy (proxy settings of the environment are ignored), only http and
// https are spoken, also on redirects, and certificates are checked by the client's TLS policy.
//
// A client must not outlive the AppEnvironment in which it sends (its callbacks go to that
// environment's main loop); the shared client is a singleton of the environment.
#include "host/foundation/DispatchQueue.h"
#include "host/net/HttpInterceptor.h"
#include "host/net/HttpRequest.h"
#include "host/net/HttpResponse.h"
#include "host/net/TlsPolicy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace host::net {

class HttpClient {
public:
    static constexpr std::size_t kDefaultMaxResponseBytes = 8 * 1024 * 1024;

    struct Configuration {
        // For requests that set no time-out of their own.
        Seconds defaultTimeout{60};
        // Sent as "User-Agent" unless a request sets its own.
        std::string userAgent = defaultUserAgent();
        TlsPolicy tls;
        // Connections kept open to one host at a time; further requests wait for a free one.
        long maxConnectionsPerHost = 6;
        // Reply body bytes kept at most, for requests that set no cap of their own: a server that
        // answers without end must not take the process's memory with it.
        std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
        // Whether the environment's session configuration adds its interceptors.
        bool useSessionInterceptors = true;
        // Whether a connection may be opened to this address (dotted IPv4 or IPv6 text). Unset: only
        // loopback and this machine's own interface addresses, since nothing else may be contacted
        // (simulated hosts map to loopback); any other is refused with a log line, before a socket
        // exists, and the request fails with CannotConnectToHost.
        std::function<bool(const std::string& address)> permitsDestination;
    };

    using Callback = std::function<void(const HttpResponse&)>;
    using TaskId = std::uint64_t;

    HttpClient();
    explicit HttpClient(Configuration configuration);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The environment's shared client.
    static HttpClient& shared();
    static std::string defaultUserAgent();

    // Runs the interceptors' willSend on the calling thread, then hands the request to the network.
    // The callback runs once, on the main queue, unless the request is cancelled first.
    TaskId send(HttpRequest request, Callback callback);
    // The same with the callback (and the interceptors' didComplete) on another queue; the request
    // keeps the queue alive.
    TaskId send(HttpRequest request, std::shared_ptr<DispatchQueue> callbackQueue, Callback callback);
    // The same for a queue that outlives the request (the environment's global queue).
    TaskId send(HttpRequest request, DispatchQueue& callbackQueue, Callback callback);

    // Stops a request. Its callback will not run if cancel() is called on the callback's queue (or
    // before the reply arrives); the interceptors still see it end, with a Cancelled error.
    // True when the request was still pending.
    bool cancel(TaskId id);
    void cancelAll();
    // Requests whose callback has not run yet.
    std::size_t inFlightCount() const;

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    void insertInterceptorAtFront(std::shared_ptr<HttpInterceptor> interceptor);
    void removeInterceptor(const std::shared_ptr<HttpInterceptor>& interceptor);
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors() const;

    // Takes effect for requests sent afterwards.
    void setTlsPolicy(TlsPolicy policy);
    TlsPolicy tlsPolicy() const;

    Configuration configuration() const;

    // Requests to host:port connect to toHost:toPort instead (the URL, the Host field and TLS names
    // stay as they are): the simulated phone's own addresses are served on loopback. A second call
    // for the same host:port replaces the first. Takes effect for requests sent afterwards.
    void mapAddress(const std::string& host, std::uint16_t port, const std::string& toHost, std::uint16_t toPort);
    void unmapAddress(const std::string& host, std::uint16_t port);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace host::net
