#pragma once
// A request to a route: the identifier answers go to (the requester's class name when none is
// given) and the request's payload.
#include "app/baselib/KelvoBaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoRequestAction : public JsonModelOf<KelvoRequestAction, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // Names the receivers that answers go to.
    const std::optional<std::string>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<std::string> v) { m_identifier = std::move(v); }
    // The request's payload.
    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }

private:
    std::optional<std::string> m_identifier;
    nlohmann::json m_data;
};

using KelvoRequestActionPtr = std::shared_ptr<KelvoRequestAction>;
