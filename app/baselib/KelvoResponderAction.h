#pragma once
// A value with its context, declared beside the answers; the store neither makes nor reads it.
#include "app/baselib/KelvoBaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoResponderAction : public JsonModelOf<KelvoResponderAction, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    const nlohmann::json& value() const { return m_value; }
    void setValue(nlohmann::json v) { m_value = std::move(v); }
    // A tuple of values (a JSON array).
    const nlohmann::json& context() const { return m_context; }
    void setContext(nlohmann::json v) { m_context = std::move(v); }
    std::uint64_t actionType() const { return m_actionType; }
    void setActionType(std::uint64_t v) { m_actionType = v; }

private:
    nlohmann::json m_value;
    nlohmann::json m_context;
    std::uint64_t m_actionType = 0;
};

using KelvoResponderActionPtr = std::shared_ptr<KelvoResponderAction>;
