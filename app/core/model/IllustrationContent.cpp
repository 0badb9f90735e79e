/*
 * Supplies IllustrationContent's JSON field table. It is built on the first call and returned by
 * reference afterwards. Every entry is optional. The text and the diagram list pass a third
 * argument, which the header gives as their JSON keys.
 */
#include "app/core/model/IllustrationContent.h"

const JsonSchema& IllustrationContent::schema()
{
    using M = IllustrationContent;
    // A function-local static: the chained builder runs once, and concurrent first calls wait for
    // it to finish.
    static const JsonSchema s = JsonSchema()
        .optionalField("propertyIllustrationContentCreatedBy", &M::m_createdBy)
        .optionalField("propertyIllustrationContentCreatedDt", &M::m_createdDt)
        .optionalField("propertyIllustrationContentId", &M::m_id)
        .optionalField("propertyIllustrationContentModifiedBy", &M::m_modifiedBy)
        .optionalField("propertyIllustrationContentModifiedDt", &M::m_modifiedDt)
        .optionalField("propertyIllustrationContentPropertyNameId", &M::m_propertyNameId)
        .optionalField("propertyIllustrationContentPropertyValue", &M::m_propertyValue)
        .optionalField("propertyIllustrationContentPropertyValueId", &M::m_propertyValueId)
        .optionalField("propertyIllustrationContentText", &M::m_text, "illustrationText")
        .optionalField("propertyIllustrationDiagramList", &M::m_diagrams, "illustrationResources")
        .optionalField("illustrationType", &M::m_illustrationType);
    return s;
}
