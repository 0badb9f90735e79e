/*
 * Builds, once, the schema that binds the eleven JSON keys of an inspection item to its members as
 * optional fields. It also formats the item's one-line log description.
 */
#include "app/core/BaseTestItem.h"

const JsonSchema& BaseTestItem::schema()
{
    // Each key is the member's name without the m_ prefix. The function-local static means the
    // chain runs only on the first call.
    static const JsonSchema s = JsonSchema()
                                    .optionalField("appTestId", &BaseTestItem::m_appTestId)
                                    .optionalField("jsonKey", &BaseTestItem::m_jsonKey)
                                    .optionalField("testControllerClazz", &BaseTestItem::m_testControllerClazz)
                                    .optionalField("testType", &BaseTestItem::m_testType)
                                    .optionalField("storageKey", &BaseTestItem::m_storageKey)
                                    .optionalField("smallIcon", &BaseTestItem::m_smallIcon)
                                    .optionalField("testResult", &BaseTestItem::m_testResult)
                                    .optionalField("title", &BaseTestItem::m_title)
                                    .optionalField("isActive", &BaseTestItem::m_isActive)
                                    .optionalField("ppId", &BaseTestItem::m_ppId)
                                    .optionalField("subKeys", &BaseTestItem::m_subKeys);
    return s;
}

std::string BaseTestItem::description() const
{
    // An item without a jsonKey prints as "Class: BaseTestItem, Key: (null)".
    return "Class: BaseTestItem, Key: " + m_jsonKey.value_or("(null)");
}
