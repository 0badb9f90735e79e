#pragma once
// An answer that carries data: JSON, or objects (a model or a list of models, the certify archive's
// pages for example) that the receiver keeps as they are.
#include "app/baselib/KelvoDispatchAction.h"
#include "app/baselib/KelvoPayload.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoDispatchDataAction : public JsonModelOf<KelvoDispatchDataAction, KelvoDispatchAction> {
public:
    static const JsonSchema& schema();

    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }
    const KelvoPayload& payload() const { return m_payload; }
    void setPayload(KelvoPayload v) { m_payload = std::move(v); }

private:
    nlohmann::json m_data;
    KelvoPayload m_payload;
};

using KelvoDispatchDataActionPtr = std::shared_ptr<KelvoDispatchDataAction>;
