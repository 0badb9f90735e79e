/*
 * Holds one stock-keeping unit of a product. It has its own id, type, category, brand, product and
 * creator ids, a status, alias, name, serial number, active flag, creation time, and its property
 * value ids as one string. schema() binds these to JSON keys. The inline setters copy integers and
 * flags and move strings in.
 */
#pragma once
// One product SKU.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>

class SKU : public JsonModelOf<SKU> {
public:
    static const JsonSchema& schema();

    std::int32_t id() const { return m_id; }
    void setId(std::int32_t v) { m_id = v; }
    std::int32_t skuType() const { return m_skuType; }
    void setSkuType(std::int32_t v) { m_skuType = v; }
    std::int32_t createdBy() const { return m_createdBy; }
    void setCreatedBy(std::int32_t v) { m_createdBy = v; }
    std::int32_t status() const { return m_status; }
    void setStatus(std::int32_t v) { m_status = v; }
    const std::optional<std::string>& alias() const { return m_alias; }
    void setAlias(std::optional<std::string> v) { m_alias = std::move(v); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    std::int32_t categoryId() const { return m_categoryId; }
    void setCategoryId(std::int32_t v) { m_categoryId = v; }
    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
    void setSerialNumber(std::optional<std::string> v) { m_serialNumber = std::move(v); }
    bool active() const { return m_active; }
    void setActive(bool v) { m_active = v; }
    std::int32_t brandId() const { return m_brandId; }
    void setBrandId(std::int32_t v) { m_brandId = v; }
    const std::optional<std::string>& createdDt() const { return m_createdDt; }
    void setCreatedDt(std::optional<std::string> v) { m_createdDt = std::move(v); }
    // Returns the value ids exactly as stored, as one string, with no separator handling.
    const std::optional<std::string>& skuValueIds() const { return m_skuValueIds; }
    void setSkuValueIds(std::optional<std::string> v) { m_skuValueIds = std::move(v); }
    std::int32_t productId() const { return m_productId; }
    void setProductId(std::int32_t v) { m_productId = v; }

private:
    // These ids are 32-bit, unlike the 64-bit ids of ProductPropertyDetailItem.
    std::int32_t m_id = 0;
    std::int32_t m_skuType = 0;
    std::int32_t m_createdBy = 0;
    std::int32_t m_status = 0;
    // The alias, name, serial number and dates can each be absent, whereas the integers read 0
    // when never set.
    std::optional<std::string> m_alias;
    std::optional<std::string> m_name;
    std::int32_t m_categoryId = 0;
    std::optional<std::string> m_serialNumber;
    // Starts false, so a new SKU is inactive until set.
    bool m_active = false;
    std::int32_t m_brandId = 0;
    std::optional<std::string> m_createdDt;
    std::optional<std::string> m_skuValueIds;
    std::int32_t m_productId = 0;
};

using SKUPtr = std::shared_ptr<SKU>;
