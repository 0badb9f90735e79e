#pragma once
// A price property that the inspection left without a result, with the values the operator can
// choose from; isOK once one of them has been chosen. Every property is optional.
#include "app/core/JsonModel.h"
#include "app/identity/ZQLackPpvModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZQLackPropertyModel : public JsonModelOf<ZQLackPropertyModel> {
public:
    static const JsonSchema& schema();

    std::int64_t id() const { return m_id; }
    void setId(std::int64_t v) { m_id = v; }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    const std::vector<ZQLackPpvModelPtr>& pricePropertyValues() const { return m_pricePropertyValues; }
    void setPricePropertyValues(std::vector<ZQLackPpvModelPtr> v) { m_pricePropertyValues = std::move(v); }
    bool isOK() const { return m_isOK; }
    void setIsOK(bool v) { m_isOK = v; }

private:
    std::int64_t m_id = 0;
    std::optional<std::string> m_name;
    std::vector<ZQLackPpvModelPtr> m_pricePropertyValues;
    bool m_isOK = false;
};

using ZQLackPropertyModelPtr = std::shared_ptr<ZQLackPropertyModel>;
