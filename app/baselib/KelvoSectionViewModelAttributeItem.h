#pragma once
// One section of a list's description: the key path of the section's value in the data object and
// its item attributes (cell and decorate items mixed, in order).
#include "app/baselib/KelvoBaseModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KelvoSectionViewModelAttributeItem : public JsonModelOf<KelvoSectionViewModelAttributeItem, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // A new item; the generator is called once with an empty list to fill.
    static std::shared_ptr<KelvoSectionViewModelAttributeItem> sectionAttributeFor(
        std::string keyPath, const std::function<void(std::vector<KelvoBaseModelPtr>&)>& itemAttributesGenerator);

    const std::optional<std::string>& propertyKeyPath() const { return m_propertyKeyPath; }
    void setPropertyKeyPath(std::optional<std::string> v) { m_propertyKeyPath = std::move(v); }
    const std::vector<KelvoBaseModelPtr>& itemAttributes() const { return m_itemAttributes; }
    void setItemAttributes(std::vector<KelvoBaseModelPtr> v) { m_itemAttributes = std::move(v); }

    // Conversion of the value read from the data object; unchanged in the base.
    virtual std::optional<nlohmann::json> mapDataSource(const std::optional<nlohmann::json>& value) const { return value; }

private:
    std::optional<std::string> m_propertyKeyPath;
    std::vector<KelvoBaseModelPtr> m_itemAttributes;
};

using KelvoSectionViewModelAttributeItemPtr = std::shared_ptr<KelvoSectionViewModelAttributeItem>;

// A cell item: the cell view's class, its view model's class, the key path of its value, and whether
// the value is a collection giving one cell per element.
class KelvoCellViewModelAttributeItem : public JsonModelOf<KelvoCellViewModelAttributeItem, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    static std::shared_ptr<KelvoCellViewModelAttributeItem> cellViewModelAttributeItemWithCellClass(
        std::string cellClass, std::string cellViewModelClass, std::string propertyKeyPath, bool shouldReuseCell);

    const std::optional<std::string>& cellClass() const { return m_cellClass; }
    void setCellClass(std::optional<std::string> v) { m_cellClass = std::move(v); }
    const std::optional<std::string>& cellViewModelClass() const { return m_cellViewModelClass; }
    void setCellViewModelClass(std::optional<std::string> v) { m_cellViewModelClass = std::move(v); }
    const std::optional<std::string>& propertyKey() const { return m_propertyKey; }
    void setPropertyKey(std::optional<std::string> v) { m_propertyKey = std::move(v); }
    bool shouldReuseCell() const { return m_shouldReuseCell; }
    void setShouldReuseCell(bool v) { m_shouldReuseCell = v; }

    virtual std::optional<nlohmann::json> mapDataSource(const std::optional<nlohmann::json>& value) const { return value; }

private:
    std::optional<std::string> m_cellClass;
    std::optional<std::string> m_cellViewModelClass;
    std::optional<std::string> m_propertyKey;
    bool m_shouldReuseCell = false;
};

using KelvoCellViewModelAttributeItemPtr = std::shared_ptr<KelvoCellViewModelAttributeItem>;

// A header or footer item: the view's class, its view model's class (a header view model class makes
// a header, a footer one a footer) and the key path of its value.
class KelvoDecorateViewModelAttributeItem : public JsonModelOf<KelvoDecorateViewModelAttributeItem, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    static std::shared_ptr<KelvoDecorateViewModelAttributeItem> decorateViewModeAttributeItemWithDecorateViewClass(
        std::string decorateViewClass, std::string decorateViewModelClass, std::string propertyKeyPath);

    const std::optional<std::string>& decorateViewClass() const { return m_decorateViewClass; }
    void setDecorateViewClass(std::optional<std::string> v) { m_decorateViewClass = std::move(v); }
    const std::optional<std::string>& decorateViewModelClass() const { return m_decorateViewModelClass; }
    void setDecorateViewModelClass(std::optional<std::string> v) { m_decorateViewModelClass = std::move(v); }
    const std::optional<std::string>& propertyKey() const { return m_propertyKey; }
    void setPropertyKey(std::optional<std::string> v) { m_propertyKey = std::move(v); }

    virtual std::optional<nlohmann::json> mapDataSource(const std::optional<nlohmann::json>& value) const { return value; }

private:
    std::optional<std::string> m_decorateViewClass;
    std::optional<std::string> m_decorateViewModelClass;
    std::optional<std::string> m_propertyKey;
};

using KelvoDecorateViewModelAttributeItemPtr = std::shared_ptr<KelvoDecorateViewModelAttributeItem>;
