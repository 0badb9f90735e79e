#pragma once
// A request to a route: the identifier answers go to (the requester's class name when none is
// given) and the request's payload. The payload is either JSON (a report number, for example) or
// objects: a model or a list of models, handed over as they are so that the reducer can tell them by
// their class and receivers keep the very objects (the certify archive's records and pages).
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoPayload.h"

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
    // The payload as objects (not part of the JSON form).
    const KelvoPayload& payload() const { return m_payload; }
    void setPayload(KelvoPayload v) { m_payload = std::move(v); }

private:
    std::optional<std::string> m_identifier;
    nlohmann::json m_data;
    KelvoPayload m_payload;
};

using KelvoRequestActionPtr = std::shared_ptr<KelvoRequestAction>;
