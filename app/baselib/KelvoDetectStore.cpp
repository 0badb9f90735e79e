/*
 * Keeps reducers in a map from scope to route to list, drops duplicates on registration, runs a
 * route's requests against a copy of its list, and starts every reducer when the launch
 * notification arrives.
 */
#include "app/baselib/KelvoDetectStore.h"

#include "host/foundation/AppEnvironment.h"

#include <algorithm>

KelvoDetectStore::KelvoDetectStore()
{
    // The observer captures this, so the store must outlive m_launchObserver; startAll runs on
    // every such notification.
    m_launchObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kApplicationDidFinishLaunchingNotification), [this](const host::Notification&) { startAll(); });
}

KelvoDetectStore& KelvoDetectStore::store() { return host::AppEnvironment::current().singleton<KelvoDetectStore>(); }

void KelvoDetectStore::registReducer(const KelvoActionReducerPtr& reducer, std::string_view url, std::string_view scope)
{
    if (!reducer)
        return;
    auto scopeIt = m_store.find(scope);
    if (scopeIt == m_store.end())
        scopeIt = m_store.emplace(std::string(scope), decltype(m_store)::mapped_type{}).first;
    auto& routes = scopeIt->second;
    auto routeIt = routes.find(url);
    if (routeIt == routes.end())
        routeIt = routes.emplace(std::string(url), std::vector<KelvoActionReducerPtr>{}).first;
    auto& list = routeIt->second;
    const bool present = std::any_of(list.begin(), list.end(), [&](const KelvoActionReducerPtr& existing) {
        // Present means the same object or equal by isEqual; existing entries are non-null because
        // null reducers are refused above.
        return existing == reducer || existing->isEqual(*reducer);
    });
    if (!present)
        list.push_back(reducer);
}

std::vector<KelvoActionReducerPtr> KelvoDetectStore::reducers(std::string_view url, std::string_view scope) const
{
    auto scopeIt = m_store.find(scope);
    if (scopeIt == m_store.end())
        return {};
    auto routeIt = scopeIt->second.find(url);
    if (routeIt == scopeIt->second.end())
        return {};
    return routeIt->second;
}

void KelvoDetectStore::handleUrl(std::string_view url, const KelvoRequestActionPtr& action, std::string_view scope)
{
    // A reducer may register further reducers while it runs: walk the list as it was.
    for (const auto& reducer : reducers(url, scope))
        reducer->handleUrl(url, action);
}

void KelvoDetectStore::startAll()
{
    std::vector<std::pair<std::string, KelvoActionReducerPtr>> starts;
    // Pairs are gathered first so that a reducer registering others during startWith does not
    // disturb the map walk; a reducer listed under two routes starts once for each.
    for (const auto& [scope, routes] : m_store)
        for (const auto& [url, list] : routes)
            for (const auto& reducer : list)
                starts.emplace_back(url, reducer);
    for (const auto& [url, reducer] : starts)
        reducer->startWith(url);
}
