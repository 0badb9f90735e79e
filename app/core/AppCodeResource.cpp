/*
 * Builds the result-picture schema once; all three fields are required, and the description member
 * maps to the JSON key "description".
 */
#include "app/core/AppCodeResource.h"

const JsonSchema& AppCodeResource::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .requiredField("aDescription", &AppCodeResource::m_aDescription, "description")
                                    .requiredField("resourceType", &AppCodeResource::m_resourceType)
                                    .requiredField("resourceUrl", &AppCodeResource::m_resourceUrl);
    return s;
}
