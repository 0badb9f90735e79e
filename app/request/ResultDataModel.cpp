/*
 * Builds ResultDataModel's schema, with both keys optional, once in a function-local static that
 * every call then shares.
 */
#include "app/request/ResultDataModel.h"

const JsonSchema& ResultDataModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("pricePropertyNameIds", &ResultDataModel::m_pricePropertyNameIds)
                                    .optionalField("url", &ResultDataModel::m_url);
    return s;
}
