#pragma once
// One item code of the app-code reply: the code ("Telephony.Status"), its shown name and the values
// the server attached. Its dictionary form is what the side-key screen and the report read back.
#include "app/core/JsonModel.h"
#include "app/request/AppPropertyValueModel.h"

#include <optional>
#include <string>
#include <vector>

class NewAppCodeModel : public JsonModelOf<NewAppCodeModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& code() const { return m_code; }
    void setCode(std::optional<std::string> v) { m_code = std::move(v); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    // The selectable values of the code.
    const std::optional<std::vector<AppPropertyValueModelPtr>>& appPropertyValues() const { return m_appPropertyValues; }
    void setAppPropertyValues(std::optional<std::vector<AppPropertyValueModelPtr>> v) { m_appPropertyValues = std::move(v); }

    nlohmann::json toDictionary() const { return toJson(); }

private:
    std::optional<std::string> m_code;
    std::optional<std::string> m_name;
    std::optional<std::vector<AppPropertyValueModelPtr>> m_appPropertyValues;
};

using NewAppCodeModelPtr = std::shared_ptr<NewAppCodeModel>;
