/*
 * Holds the station-support reply once mapped: the phone id, whether the product is checkable and
 * the supported test ids. Each accessor pair reads or replaces one member, and JsonModel fills
 * them through the schema.
 */
#pragma once
// Whether the station can inspect a product, and which items (numeric test ids) it can test.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZQSupportAIModel : public JsonModelOf<ZQSupportAIModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& phoneId() const { return m_phoneId; }
    void setPhoneId(std::optional<std::string> v) { m_phoneId = std::move(v); }
    bool checkable() const { return m_checkable; }
    void setCheckable(bool v) { m_checkable = v; }
    const std::optional<std::vector<std::int64_t>>& supportedItems() const { return m_supportedItems; }
    void setSupportedItems(std::optional<std::vector<std::int64_t>> v) { m_supportedItems = std::move(v); }

private:
    std::optional<std::string> m_phoneId;
    // False until the reply sets it, so a reply without "checkable" reads as not checkable.
    bool m_checkable = false;
    // nullopt means the reply had no "supportedItems", which ZQSupportAIApi uses to skip storing;
    // an empty list is still stored.
    std::optional<std::vector<std::int64_t>> m_supportedItems;
};

using ZQSupportAIModelPtr = std::shared_ptr<ZQSupportAIModel>;
