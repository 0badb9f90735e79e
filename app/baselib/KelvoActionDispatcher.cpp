/*
 * Keeps an ordered list of weakly held receivers for each identifier string and hands dispatched
 * answers to the live ones. addReceiver, receivers and dispatchAction all go through compact,
 * which prunes expired entries from the stored list and returns strong pointers to the survivors,
 * so each receiver stays alive while it handles an answer. Duplicate registrations are judged by
 * sameReceiver. KelvoDispatch forwards to the environment's shared dispatcher.
 */
#include "app/baselib/KelvoActionDispatcher.h"

#include "app/core/JsonModel.h"
#include "host/foundation/AppEnvironment.h"

#include <algorithm>

namespace {

// The receivers' own equality: models compare by their properties, anything else by identity.
bool sameReceiver(const KelvoReceiveActionProtocol& a, const KelvoReceiveActionProtocol& b)
{
    // The same object always counts as equal, even when it is not a JsonModel.
    if (&a == &b)
        return true;
    const auto* modelA = dynamic_cast<const JsonModel*>(&a);
    const auto* modelB = dynamic_cast<const JsonModel*>(&b);
    // Two distinct objects that are not both JsonModels always count as different.
    return modelA && modelB && modelA->isEqual(*modelB);
}

} // namespace

KelvoActionDispatcher& KelvoActionDispatcher::dispatcher()
{
    return host::AppEnvironment::current().singleton<KelvoActionDispatcher>();
}

// Rebuilds the list in order from the entries that still lock. For example, [A, released, B] is
// stored back as [A, B], and strong pointers to A and B are returned.
std::vector<std::shared_ptr<KelvoReceiveActionProtocol>> KelvoActionDispatcher::compact(List& list)
{
    std::vector<std::shared_ptr<KelvoReceiveActionProtocol>> live;
    List kept;
    for (const auto& weak : list) {
        if (auto receiver = weak.lock()) {
            live.push_back(receiver);
            kept.push_back(weak);
        }
    }
    list = std::move(kept);
    return live;
}

void KelvoActionDispatcher::addReceiver(const std::shared_ptr<KelvoReceiveActionProtocol>& receiver,
                                        std::string_view identifier)
{
    if (!receiver)
        return;
    // The transparent comparator looks up a string_view without building a string. The list is
    // created on first registration, so hasList is true from then on.
    auto it = m_recivers.find(identifier);
    if (it == m_recivers.end())
        it = m_recivers.emplace(std::string(identifier), List{}).first;
    auto live = compact(it->second);
    const bool present = std::any_of(live.begin(), live.end(), [&](const auto& existing) {
        return sameReceiver(*existing, *receiver);
    });
    if (!present)
        it->second.push_back(receiver);
}

std::vector<std::shared_ptr<KelvoReceiveActionProtocol>> KelvoActionDispatcher::receivers(std::string_view identifier)
{
    auto it = m_recivers.find(identifier);
    if (it == m_recivers.end())
        return {};
    return compact(it->second);
}

void KelvoActionDispatcher::dispatchAction(const KelvoDispatchActionPtr& action)
{
    if (!action)
        return;
    // An answer without an identifier is looked up under the empty string.
    auto it = m_recivers.find(action->identifier().value_or(""));
    if (it == m_recivers.end())
        return;
    // A snapshot: a receiver may register others while it handles the answer.
    for (const auto& receiver : compact(it->second))
        receiver->handleAction(action);
}

void KelvoDispatch(const KelvoDispatchActionPtr& action) { KelvoActionDispatcher::dispatcher().dispatchAction(action); }
