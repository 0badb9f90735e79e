#pragma once
// The action store: reducers by scope and route. A request for a route runs the route's reducers in
// registration order, synchronously, on the caller's thread; a route nobody registered does nothing.
// Reducers are never removed. When the application has finished launching, every registered reducer
// is started once per route; the store must exist by then, so reducers register before launch.
// Main thread only.
#include "app/baselib/KelvoActionReducer.h"
#include "app/baselib/KelvoRequestAction.h"
#include "host/foundation/NotificationCenter.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Posted by the application's entry once it has finished launching.
inline constexpr std::string_view kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";

class KelvoDetectStore {
public:
    KelvoDetectStore();

    // The one store (of the current AppEnvironment), created on first use.
    static KelvoDetectStore& store();

    // Appends the reducer to the route's list unless an equal reducer is there already.
    void registReducer(const KelvoActionReducerPtr& reducer, std::string_view url, std::string_view scope);
    // Runs the route's reducers, in registration order.
    void handleUrl(std::string_view url, const KelvoRequestActionPtr& action, std::string_view scope);

    // The reducers of a route (empty when none).
    std::vector<KelvoActionReducerPtr> reducers(std::string_view url, std::string_view scope) const;

private:
    void startAll();

    std::map<std::string, std::map<std::string, std::vector<KelvoActionReducerPtr>, std::less<>>, std::less<>> m_store;
    host::ObserverToken m_launchObserver;
};
