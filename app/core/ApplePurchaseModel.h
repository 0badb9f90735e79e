#pragma once
// The purchase record of a coverage lookup: the purchase date, and whether the record was validated
// (carried, not read). Every property is optional.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>

class ApplePurchaseModel : public JsonModelOf<ApplePurchaseModel> {
public:
    static const JsonSchema& schema();

    // "yyyy-MM-dd".
    const std::optional<std::string>& date() const { return m_date; }
    void setDate(std::optional<std::string> v) { m_date = std::move(v); }
    bool validated() const { return m_validated; }
    void setValidated(bool v) { m_validated = v; }

private:
    std::optional<std::string> m_date;
    bool m_validated = false;
};

using ApplePurchaseModelPtr = std::shared_ptr<ApplePurchaseModel>;
