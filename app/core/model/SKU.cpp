/*
 * Returns the SKU JSON table, built on the first call, mapping thirteen optional keys one to one
 * onto members of the same names.
 */
#include "app/core/model/SKU.h"

const JsonSchema& SKU::schema()
{
    static const JsonSchema s = JsonSchema()
        .optionalField("id", &SKU::m_id)
        .optionalField("skuType", &SKU::m_skuType)
        .optionalField("createdBy", &SKU::m_createdBy)
        .optionalField("status", &SKU::m_status)
        .optionalField("alias", &SKU::m_alias)
        .optionalField("name", &SKU::m_name)
        .optionalField("categoryId", &SKU::m_categoryId)
        .optionalField("serialNumber", &SKU::m_serialNumber)
        .optionalField("active", &SKU::m_active)
        .optionalField("brandId", &SKU::m_brandId)
        .optionalField("createdDt", &SKU::m_createdDt)
        .optionalField("skuValueIds", &SKU::m_skuValueIds)
        .optionalField("productId", &SKU::m_productId);
    return s;
}
