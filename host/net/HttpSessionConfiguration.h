#pragma once
// What every new HTTP client of the environment starts with: the interceptor factories each client
// calls once at its creation, in order. A component that must see every request of every session
// (request monitoring) inserts its factory at the front before the clients are made.
#include "host/net/HttpInterceptor.h"

#include <mutex>
#include <vector>

namespace host::net {

class HttpSessionConfiguration {
public:
    // The configuration of the current AppEnvironment (an empty one when none is installed).
    static HttpSessionConfiguration& current();

    void addInterceptorFactory(HttpInterceptorFactory factory);
    void insertInterceptorFactoryAtFront(HttpInterceptorFactory factory);
    void removeAllInterceptorFactories();
    std::vector<HttpInterceptorFactory> interceptorFactories() const;
    // One interceptor from each factory, in order (factories that give nothing are skipped).
    std::vector<std::shared_ptr<HttpInterceptor>> makeInterceptors() const;

private:
    mutable std::mutex m_mutex;
    std::vector<HttpInterceptorFactory> m_factories;
};

} // namespace host::net
