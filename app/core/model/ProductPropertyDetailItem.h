/*
 * Describes one selectable value of a product property: ids, display flags, ordering, text and
 * image, a percentage, an inspection-standard text and an optional nested illustration. schema()
 * links each member to a JSON key for JsonModelOf, and the inline accessors read or replace single
 * members. The illustration is shared through IllustrationContentPtr, so its diagrams come along
 * as one tree of models.
 */
#pragma once
// One selectable value of a product property (the model-selection screen lists products this way:
// value = the product's name, id = its product id).
#include "app/core/JsonModel.h"
#include "app/core/model/IllustrationContent.h"

#include <cstdint>
#include <optional>
#include <string>

class ProductPropertyDetailItem : public JsonModelOf<ProductPropertyDetailItem> {
public:
    static const JsonSchema& schema();

    std::int64_t id() const { return m_id; }
    void setId(std::int64_t v) { m_id = v; }
    std::int64_t propertyName() const { return m_propertyName; }
    void setPropertyName(std::int64_t v) { m_propertyName = v; }
    bool isPreferred() const { return m_isPreferred; }
    void setIsPreferred(bool v) { m_isPreferred = v; }
    bool isSkuProperty() const { return m_isSkuProperty; }
    void setIsSkuProperty(bool v) { m_isSkuProperty = v; }
    bool active() const { return m_active; }
    void setActive(bool v) { m_active = v; }
    std::int32_t order() const { return m_order; }
    void setOrder(std::int32_t v) { m_order = v; }
    const std::optional<std::string>& value() const { return m_value; }
    void setValue(std::optional<std::string> v) { m_value = std::move(v); }
    const std::optional<std::string>& valueimg() const { return m_valueimg; }
    void setValueimg(std::optional<std::string> v) { m_valueimg = std::move(v); }
    double getPercent() const { return m_percent; }
    void setPercent(double v) { m_percent = v; }
    // JSON key "illustration".
    const IllustrationContentPtr& illustrationContent() const { return m_illustrationContent; }
    void setIllustrationContent(IllustrationContentPtr v) { m_illustrationContent = std::move(v); }
    const std::optional<std::string>& inspectionStandardInfo() const { return m_inspectionStandardInfo; }
    void setInspectionStandardInfo(std::optional<std::string> v) { m_inspectionStandardInfo = std::move(v); }
    bool isFocus() const { return m_isFocus; }
    void setIsFocus(bool v) { m_isFocus = v; }
    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool v) { m_isHidden = v; }
    bool invalid() const { return m_invalid; }
    void setInvalid(bool v) { m_invalid = v; }
    const std::optional<std::string>& modifiedTitle() const { return m_modifiedTitle; }
    void setModifiedTitle(std::optional<std::string> v) { m_modifiedTitle = std::move(v); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool v) { m_isSelected = v; }

private:
    // id and propertyName are 64-bit, unlike the 32-bit ids of IllustrationContent, so copying one
    // into the other narrows it.
    std::int64_t m_id = 0;
    std::int64_t m_propertyName = 0;
    // Flags start false, so a new item is not preferred, selected, hidden or invalid until a
    // setter or the JSON changes it.
    bool m_isPreferred = false;
    bool m_isSkuProperty = false;
    bool m_active = false;
    std::int32_t m_order = 0;
    std::optional<std::string> m_value;
    std::optional<std::string> m_valueimg;
    // Starts at 0. Its getter is named getPercent, unlike the other getters.
    double m_percent = 0;
    // Null until set, so check it before dereferencing.
    IllustrationContentPtr m_illustrationContent;
    std::optional<std::string> m_inspectionStandardInfo;
    bool m_isFocus = false;
    bool m_isHidden = false;
    bool m_invalid = false;
    std::optional<std::string> m_modifiedTitle;
    bool m_isSelected = false;
};

using ProductPropertyDetailItemPtr = std::shared_ptr<ProductPropertyDetailItem>;
