#pragma once
// Delivery of answers to their receivers by identifier. Receivers are held weakly: one that has been
// released drops out of its list at the next registration or delivery. There is no unregistration.
// Main thread only.
#include "app/baselib/KelvoDispatchAction.h"
#include "app/baselib/KelvoReceiveActionProtocol.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KelvoActionDispatcher {
public:
    // The one dispatcher (of the current AppEnvironment), created on first use.
    static KelvoActionDispatcher& dispatcher();

    // Adds the receiver at the end of the identifier's list unless an equal live receiver is in it
    // (the same object, or an equal model).
    void addReceiver(const std::shared_ptr<KelvoReceiveActionProtocol>& receiver, std::string_view identifier);
    // Hands the answer to every live receiver of its identifier, in the order they were added; an
    // answer whose identifier has no list is dropped.
    void dispatchAction(const KelvoDispatchActionPtr& action);

    // The live receivers of an identifier, in order.
    std::vector<std::shared_ptr<KelvoReceiveActionProtocol>> receivers(std::string_view identifier);
    bool hasList(std::string_view identifier) const { return m_recivers.find(identifier) != m_recivers.end(); }

private:
    using List = std::vector<std::weak_ptr<KelvoReceiveActionProtocol>>;
    static std::vector<std::shared_ptr<KelvoReceiveActionProtocol>> compact(List& list);

    std::map<std::string, List, std::less<>> m_recivers;
};

// For reducers: hands an answer to the shared dispatcher.
void KelvoDispatch(const KelvoDispatchActionPtr& action);
