#pragma once
// One selectable value of an item code in the app-code list: its code and name as the servers give
// them, its id, and whether it is the chosen one. Every property is optional.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>

class AppPropertyValueModel : public JsonModelOf<AppPropertyValueModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& code() const { return m_code; }
    void setCode(std::optional<std::string> v) { m_code = std::move(v); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    std::int64_t id() const { return m_id; }
    void setId(std::int64_t v) { m_id = v; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool v) { m_isSelected = v; }

private:
    std::optional<std::string> m_code;
    std::optional<std::string> m_name;
    std::int64_t m_id = 0;
    bool m_isSelected = false;
};

using AppPropertyValueModelPtr = std::shared_ptr<AppPropertyValueModel>;
