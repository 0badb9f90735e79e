#pragma once
// An answer that names a screen to open: its class and the extras it is made with.
#include "app/baselib/KelvoDispatchAction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoDispatchRouteAction : public JsonModelOf<KelvoDispatchRouteAction, KelvoDispatchAction> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& targetClass() const { return m_targetClass; }
    void setTargetClass(std::optional<std::string> v) { m_targetClass = std::move(v); }
    // A dictionary.
    const nlohmann::json& extras() const { return m_extras; }
    void setExtras(nlohmann::json v) { m_extras = std::move(v); }
    std::uint64_t routeType() const { return m_routeType; }
    void setRouteType(std::uint64_t v) { m_routeType = v; }

private:
    std::optional<std::string> m_targetClass;
    nlohmann::json m_extras;
    std::uint64_t m_routeType = 0;
};

using KelvoDispatchRouteActionPtr = std::shared_ptr<KelvoDispatchRouteAction>;
