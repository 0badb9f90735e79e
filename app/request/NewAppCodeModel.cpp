/*
 * Maps all three fields as optional, so a reply lacking any of them still parses. The schema is
 * built once, on first use.
 */
#include "app/request/NewAppCodeModel.h"

const JsonSchema& NewAppCodeModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("code", &NewAppCodeModel::m_code)
                                    .optionalField("name", &NewAppCodeModel::m_name)
                                    .optionalField("appPropertyValues", &NewAppCodeModel::m_appPropertyValues);
    return s;
}
