#pragma once
// The "data" of the gateway's answer to an upload callback: the stored file's public URL.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>

class ResultDataModel : public JsonModelOf<ResultDataModel> {
public:
    static const JsonSchema& schema();

    const std::optional<nlohmann::json>& pricePropertyNameIds() const { return m_pricePropertyNameIds; }
    void setPricePropertyNameIds(std::optional<nlohmann::json> v) { m_pricePropertyNameIds = std::move(v); }
    const std::optional<std::string>& url() const { return m_url; }
    void setUrl(std::optional<std::string> v) { m_url = std::move(v); }

private:
    std::optional<nlohmann::json> m_pricePropertyNameIds;
    std::optional<std::string> m_url;
};

using ResultDataModelPtr = std::shared_ptr<ResultDataModel>;
