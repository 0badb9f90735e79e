#pragma once
// The receiving side of the action store: an object registered under an identifier gets every answer
// dispatched to that identifier. The default does nothing; receivers override handleAction.
#include "app/baselib/KelvoClassName.h"

#include <memory>
#include <string>

class KelvoDispatchAction;

class KelvoReceiveActionProtocol {
public:
    virtual ~KelvoReceiveActionProtocol() = default;

    // An answer for the identifier this object is registered under; receivers tell answers apart by
    // their "from" route and their class.
    virtual void handleAction(const std::shared_ptr<KelvoDispatchAction>& action) {}
    // The identifier a request of this object goes out under when it names none: its class name.
    virtual std::string defaultRequestActionIdentifier() const { return kelvoClassName(*this); }
};
