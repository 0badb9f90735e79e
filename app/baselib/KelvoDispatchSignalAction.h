/*
 * Declares the answer that hands a receiver a JSON subject, held as a shared pointer beside the
 * dispatch fields.
 */
#pragma once
// An answer that carries a signal to subscribe to.
#include "app/baselib/KelvoDispatchAction.h"
#include "host/foundation/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoDispatchSignalAction : public JsonModelOf<KelvoDispatchSignalAction, KelvoDispatchAction> {
public:
    static const JsonSchema& schema();

    const std::shared_ptr<host::Subject<nlohmann::json>>& signal() const { return m_signal; }
    void setSignal(std::shared_ptr<host::Subject<nlohmann::json>> v) { m_signal = std::move(v); }

private:
    // Null until set; the schema lists it as transient.
    std::shared_ptr<host::Subject<nlohmann::json>> m_signal;
};

using KelvoDispatchSignalActionPtr = std::shared_ptr<KelvoDispatchSignalAction>;
