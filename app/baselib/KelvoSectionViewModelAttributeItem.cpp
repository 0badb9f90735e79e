/*
 * Holds the JSON schemas and factories for the three kinds of list-description item: a section
 * item with a key path and an ordered list of item attributes, a cell item, and a decorate item
 * for a header or footer. Each factory makes a fresh item and fills it through its setters.
 * Nothing is validated, so empty class names or key paths pass through as given.
 */
#include "app/baselib/KelvoSectionViewModelAttributeItem.h"

const JsonSchema& KelvoSectionViewModelAttributeItem::schema()
{
    // The item attributes are transient. The mixed cell and decorate items are held as objects,
    // and only the key path is part of the JSON form.
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .optionalField("propertyKeyPath", &KelvoSectionViewModelAttributeItem::m_propertyKeyPath)
                                    .transientField("itemAttributes", &KelvoSectionViewModelAttributeItem::m_itemAttributes);
    return s;
}

std::shared_ptr<KelvoSectionViewModelAttributeItem> KelvoSectionViewModelAttributeItem::sectionAttributeFor(
    std::string keyPath, const std::function<void(std::vector<KelvoBaseModelPtr>&)>& itemAttributesGenerator)
{
    auto item = std::make_shared<KelvoSectionViewModelAttributeItem>();
    item->setPropertyKeyPath(std::move(keyPath));
    std::vector<KelvoBaseModelPtr> attributes;
    // A null generator leaves the section with no item attributes instead of failing.
    if (itemAttributesGenerator)
        itemAttributesGenerator(attributes);
    // The list is moved in after the generator returns, so the generator fills a local list and
    // never sees the item.
    item->setItemAttributes(std::move(attributes));
    return item;
}

const JsonSchema& KelvoCellViewModelAttributeItem::schema()
{
    // All four fields are optional; the member's own initial value of shouldReuseCell is false.
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .optionalField("cellClass", &KelvoCellViewModelAttributeItem::m_cellClass)
                                    .optionalField("cellViewModelClass", &KelvoCellViewModelAttributeItem::m_cellViewModelClass)
                                    .optionalField("propertyKey", &KelvoCellViewModelAttributeItem::m_propertyKey)
                                    .optionalField("shouldReuseCell", &KelvoCellViewModelAttributeItem::m_shouldReuseCell);
    return s;
}

std::shared_ptr<KelvoCellViewModelAttributeItem> KelvoCellViewModelAttributeItem::cellViewModelAttributeItemWithCellClass(
    std::string cellClass, std::string cellViewModelClass, std::string propertyKeyPath, bool shouldReuseCell)
{
    auto item = std::make_shared<KelvoCellViewModelAttributeItem>();
    item->setCellClass(std::move(cellClass));
    item->setCellViewModelClass(std::move(cellViewModelClass));
    // The key path argument is stored in the propertyKey field; the names differ but the value is
    // the same.
    item->setPropertyKey(std::move(propertyKeyPath));
    item->setShouldReuseCell(shouldReuseCell);
    return item;
}

const JsonSchema& KelvoDecorateViewModelAttributeItem::schema()
{
    // The decorate item has no reuse flag; its value is read as a whole.
    static const JsonSchema s =
        JsonSchema()
            .inherit(KelvoBaseModel::schema())
            .optionalField("decorateViewClass", &KelvoDecorateViewModelAttributeItem::m_decorateViewClass)
            .optionalField("decorateViewModelClass", &KelvoDecorateViewModelAttributeItem::m_decorateViewModelClass)
            .optionalField("propertyKey", &KelvoDecorateViewModelAttributeItem::m_propertyKey);
    return s;
}

std::shared_ptr<KelvoDecorateViewModelAttributeItem>
KelvoDecorateViewModelAttributeItem::decorateViewModeAttributeItemWithDecorateViewClass(std::string decorateViewClass,
                                                                                        std::string decorateViewModelClass,
                                                                                        std::string propertyKeyPath)
{
    auto item = std::make_shared<KelvoDecorateViewModelAttributeItem>();
    item->setDecorateViewClass(std::move(decorateViewClass));
    item->setDecorateViewModelClass(std::move(decorateViewModelClass));
    // The key path argument lands in propertyKey, as for cell items.
    item->setPropertyKey(std::move(propertyKeyPath));
    return item;
}
