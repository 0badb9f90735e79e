/*
 * Builds once, on the first call, the schema binding "date" and "validated" as optional fields of
 * the purchase record.
 */
#include "app/core/ApplePurchaseModel.h"

const JsonSchema& ApplePurchaseModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("date", &ApplePurchaseModel::m_date)
                                    .optionalField("validated", &ApplePurchaseModel::m_validated);
    return s;
}
