/*
 * Builds ProductPropertyDetailItem's JSON table once, on the first call, mapping sixteen optional
 * keys to members.
 */
#include "app/core/model/ProductPropertyDetailItem.h"

const JsonSchema& ProductPropertyDetailItem::schema()
{
    using M = ProductPropertyDetailItem;
    static const JsonSchema s = JsonSchema()
        .optionalField("id", &M::m_id)
        .optionalField("propertyName", &M::m_propertyName)
        .optionalField("isPreferred", &M::m_isPreferred)
        .optionalField("isSkuProperty", &M::m_isSkuProperty)
        .optionalField("active", &M::m_active)
        .optionalField("order", &M::m_order)
        .optionalField("value", &M::m_value)
        .optionalField("valueimg", &M::m_valueimg)
        .optionalField("percent", &M::m_percent)
        .optionalField("illustrationContent", &M::m_illustrationContent, "illustration")
        .optionalField("inspectionStandardInfo", &M::m_inspectionStandardInfo)
        .optionalField("isFocus", &M::m_isFocus)
        .optionalField("isHidden", &M::m_isHidden)
        .optionalField("invalid", &M::m_invalid)
        .optionalField("modifiedTitle", &M::m_modifiedTitle)
        .optionalField("isSelected", &M::m_isSelected);
    return s;
}
