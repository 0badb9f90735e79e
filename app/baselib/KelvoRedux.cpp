/*
 * Sends a request on to the detect store after three steps: it makes sure a request record exists,
 * gives it an identifier, and registers the requester as a receiver for that identifier. Push
 * registration only adds the receiver.
 */
#include "app/baselib/KelvoRedux.h"

#include "app/baselib/KelvoActionDispatcher.h"
#include "app/baselib/KelvoDetectStore.h"

void KelvoRedux::requestForUrl(const std::shared_ptr<KelvoReceiveActionProtocol>& requester, std::string_view url,
                               KelvoRequestActionPtr action, std::string_view scope)
{
    if (!action)
        action = std::make_shared<KelvoRequestAction>();
    // An identifier the caller gave is kept. Without a requester, a record without an identifier
    // stays without one.
    if (!action->identifier() && requester)
        action->setIdentifier(requester->defaultRequestActionIdentifier());
    // The requester is registered before handleUrl runs. A record still without an identifier
    // registers the requester under the empty string.
    if (requester)
        KelvoActionDispatcher::dispatcher().addReceiver(requester, action->identifier().value_or(""));
    KelvoDetectStore::store().handleUrl(url, action, scope);
}

void KelvoRedux::registToReceivePushActionForIdentifier(const std::shared_ptr<KelvoReceiveActionProtocol>& receiver,
                                                        std::string_view identifier)
{
    KelvoActionDispatcher::dispatcher().addReceiver(receiver, identifier);
}
