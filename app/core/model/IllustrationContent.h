/*
 * Holds the illustration attached to one property value: audit ids and dates, the name and value
 * ids, the value text, an illustration text, a type and a list of diagram resources. The class
 * joins JsonModelOf through its static schema(), which binds each private member to a JSON key.
 * The accessors only read or replace single members. Diagrams are held as
 * PropertyIllustrationDiagramPtr, so the nested resources are PropertyIllustrationDiagram models
 * whose ownership is shared by every copy of the list.
 */
#pragma once
// The illustration of a product property value: a text and a list of resources.
#include "app/core/JsonModel.h"
#include "app/core/model/PropertyIllustrationDiagram.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Passes itself to JsonModelOf, so the base works with the concrete type and its schema().
class IllustrationContent : public JsonModelOf<IllustrationContent> {
public:
    static const JsonSchema& schema();

    std::int32_t propertyIllustrationContentCreatedBy() const { return m_createdBy; }
    void setPropertyIllustrationContentCreatedBy(std::int32_t v) { m_createdBy = v; }
    const std::optional<std::string>& propertyIllustrationContentCreatedDt() const { return m_createdDt; }
    void setPropertyIllustrationContentCreatedDt(std::optional<std::string> v) { m_createdDt = std::move(v); }
    std::int32_t propertyIllustrationContentId() const { return m_id; }
    void setPropertyIllustrationContentId(std::int32_t v) { m_id = v; }
    std::int32_t propertyIllustrationContentModifiedBy() const { return m_modifiedBy; }
    void setPropertyIllustrationContentModifiedBy(std::int32_t v) { m_modifiedBy = v; }
    const std::optional<std::string>& propertyIllustrationContentModifiedDt() const { return m_modifiedDt; }
    void setPropertyIllustrationContentModifiedDt(std::optional<std::string> v) { m_modifiedDt = std::move(v); }
    std::int32_t propertyIllustrationContentPropertyNameId() const { return m_propertyNameId; }
    void setPropertyIllustrationContentPropertyNameId(std::int32_t v) { m_propertyNameId = v; }
    const std::optional<std::string>& propertyIllustrationContentPropertyValue() const { return m_propertyValue; }
    void setPropertyIllustrationContentPropertyValue(std::optional<std::string> v) { m_propertyValue = std::move(v); }
    std::int32_t propertyIllustrationContentPropertyValueId() const { return m_propertyValueId; }
    void setPropertyIllustrationContentPropertyValueId(std::int32_t v) { m_propertyValueId = v; }
    // JSON key "illustrationText".
    const std::optional<std::string>& propertyIllustrationContentText() const { return m_text; }
    void setPropertyIllustrationContentText(std::optional<std::string> v) { m_text = std::move(v); }
    // JSON key "illustrationResources".
    const std::optional<std::vector<PropertyIllustrationDiagramPtr>>& propertyIllustrationDiagramList() const { return m_diagrams; }
    void setPropertyIllustrationDiagramList(std::optional<std::vector<PropertyIllustrationDiagramPtr>> v) { m_diagrams = std::move(v); }
    std::int32_t illustrationType() const { return m_illustrationType; }
    void setIllustrationType(std::int32_t v) { m_illustrationType = v; }

private:
    // The integers start at 0, so a new object reports 0 for every id until something sets it.
    std::int32_t m_createdBy = 0;
    std::optional<std::string> m_createdDt;
    std::int32_t m_id = 0;
    std::int32_t m_modifiedBy = 0;
    std::optional<std::string> m_modifiedDt;
    std::int32_t m_propertyNameId = 0;
    std::optional<std::string> m_propertyValue;
    std::int32_t m_propertyValueId = 0;
    std::optional<std::string> m_text;
    // An empty optional means no list was set, while an empty vector is a list with no diagrams.
    // The vector may also hold null pointers, so check each element before using it.
    std::optional<std::vector<PropertyIllustrationDiagramPtr>> m_diagrams;
    std::int32_t m_illustrationType = 0;
};

using IllustrationContentPtr = std::shared_ptr<IllustrationContent>;
