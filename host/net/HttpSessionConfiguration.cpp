/*
 * Keeps an ordered list of interceptor factories behind one mutex, reached through current(),
 * which picks the environment's singleton or a process-wide fallback. makeInterceptors copies the
 * list under the lock, then calls each factory unlocked, skipping empty factories and null
 * results.
 */
#include "host/net/HttpSessionConfiguration.h"

#include "host/foundation/AppEnvironment.h"

namespace host::net {

HttpSessionConfiguration& HttpSessionConfiguration::current()
{
    if (auto* env = AppEnvironment::currentOrNull())
        return env->singleton<HttpSessionConfiguration>();
    // Tools that run without an environment share one configuration for the process.
    static HttpSessionConfiguration s_fallback;
    return s_fallback;
}

void HttpSessionConfiguration::addInterceptorFactory(HttpInterceptorFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_factories.push_back(std::move(factory));
}

void HttpSessionConfiguration::insertInterceptorFactoryAtFront(HttpInterceptorFactory factory)
{
    std::lock_guard lock(m_mutex);
    // The front factory's interceptor comes first in makeInterceptors' output.
    m_factories.insert(m_factories.begin(), std::move(factory));
}

void HttpSessionConfiguration::removeAllInterceptorFactories()
{
    std::lock_guard lock(m_mutex);
    m_factories.clear();
}

std::vector<HttpInterceptorFactory> HttpSessionConfiguration::interceptorFactories() const
{
    std::lock_guard lock(m_mutex);
    return m_factories;
}

std::vector<std::shared_ptr<HttpInterceptor>> HttpSessionConfiguration::makeInterceptors() const
{
    std::vector<std::shared_ptr<HttpInterceptor>> out;
    // Iterating a copy means factories run without m_mutex held, so one may call back into this
    // configuration without deadlocking; changes made meanwhile apply to the next call.
    for (const auto& factory : interceptorFactories())
        if (factory)
            if (auto interceptor = factory())
                out.push_back(std::move(interceptor));
    return out;
}

} // namespace host::net
