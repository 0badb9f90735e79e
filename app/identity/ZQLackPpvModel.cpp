/*
 * Declares once, on first use, how the JSON keys id, name and isSelected map onto a picker value's
 * members.
 */
#include "app/identity/ZQLackPpvModel.h"

const JsonSchema& ZQLackPpvModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("id", &ZQLackPpvModel::m_id)
                                    .optionalField("name", &ZQLackPpvModel::m_name)
                                    .optionalField("isSelected", &ZQLackPpvModel::m_isSelected);
    return s;
}
