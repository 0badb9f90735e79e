/*
 * Returns PropertyIllustrationDiagram's JSON table, built on the first call: four optional keys
 * for two address forms, a caption and a numeric type.
 */
#include "app/core/model/PropertyIllustrationDiagram.h"

const JsonSchema& PropertyIllustrationDiagram::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("fullResourceUrl", &PropertyIllustrationDiagram::m_fullResourceUrl)
                                    .optionalField("resourceUrl", &PropertyIllustrationDiagram::m_resourceUrl)
                                    .optionalField("resourceText", &PropertyIllustrationDiagram::m_resourceText)
                                    .optionalField("resourceType", &PropertyIllustrationDiagram::m_resourceType);
    return s;
}
