/*
 * Describes how an app-code property value is read from JSON: four optional keys, each bound to
 * its own field.
 */
#include "app/request/AppPropertyValueModel.h"

const JsonSchema& AppPropertyValueModel::schema()
{
    // Built once on the first call; every later call returns this same schema.
    static const JsonSchema s = JsonSchema()
                                    .optionalField("code", &AppPropertyValueModel::m_code)
                                    .optionalField("name", &AppPropertyValueModel::m_name)
                                    .optionalField("id", &AppPropertyValueModel::m_id)
                                    .optionalField("isSelected", &AppPropertyValueModel::m_isSelected);
    return s;
}
