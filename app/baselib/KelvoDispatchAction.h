#pragma once
// An answer of a reducer: the receivers it goes to, the route it comes from and a kind the store
// carries without reading it. The base of the answers below.
#include "app/baselib/KelvoBaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoDispatchAction : public JsonModelOf<KelvoDispatchAction, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<std::string> v) { m_identifier = std::move(v); }
    // The route the answer comes from.
    const std::optional<std::string>& from() const { return m_from; }
    void setFrom(std::optional<std::string> v) { m_from = std::move(v); }
    std::uint64_t actionType() const { return m_actionType; }
    void setActionType(std::uint64_t v) { m_actionType = v; }

private:
    std::optional<std::string> m_identifier;
    std::optional<std::string> m_from;
    std::uint64_t m_actionType = 0;
};

using KelvoDispatchActionPtr = std::shared_ptr<KelvoDispatchAction>;
