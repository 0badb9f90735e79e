#pragma once
// The requester's side of the action store, for any object that can receive answers:
//
//     KelvoRedux::requestForUrl(self, "zq://data/certify/page/recorder");
//
// The requester is registered (weakly) as a receiver of the request's identifier before any reducer
// runs, so an answer dispatched during the request reaches it before the call returns.
#include "app/baselib/KelvoActionReducer.h"
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/baselib/KelvoRequestAction.h"

#include <memory>
#include <string_view>

class KelvoRedux {
public:
    KelvoRedux() = delete;

    // Without a request record an empty one is made; a record without an identifier gets the
    // requester's defaultRequestActionIdentifier.
    static void requestForUrl(const std::shared_ptr<KelvoReceiveActionProtocol>& requester, std::string_view url,
                              KelvoRequestActionPtr action = nullptr, std::string_view scope = kKelvoDefaultScope);
    // Registers the object for answers that reducers push on their own.
    static void registToReceivePushActionForIdentifier(const std::shared_ptr<KelvoReceiveActionProtocol>& receiver,
                                                       std::string_view identifier);
};
