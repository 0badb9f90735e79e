/*
 * Declares once, on first use, how the JSON keys map onto a property's members,
 * pricePropertyValues filling its vector of value models.
 */
#include "app/identity/ZQLackPropertyModel.h"

const JsonSchema& ZQLackPropertyModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("id", &ZQLackPropertyModel::m_id)
                                    .optionalField("name", &ZQLackPropertyModel::m_name)
                                    .optionalField("pricePropertyValues", &ZQLackPropertyModel::m_pricePropertyValues)
                                    .optionalField("isOK", &ZQLackPropertyModel::m_isOK);
    return s;
}
