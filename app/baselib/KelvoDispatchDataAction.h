#pragma once
// An answer that carries data (the certify archive's pages, for example).
#include "app/baselib/KelvoDispatchAction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KelvoDispatchDataAction : public JsonModelOf<KelvoDispatchDataAction, KelvoDispatchAction> {
public:
    static const JsonSchema& schema();

    const nlohmann::json& data() const { return m_data; }
    void setData(nlohmann::json v) { m_data = std::move(v); }

private:
    nlohmann::json m_data;
};

using KelvoDispatchDataActionPtr = std::shared_ptr<KelvoDispatchDataAction>;
