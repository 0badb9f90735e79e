/*
 * Maps the three reply keys onto the model, all as optional fields, so an absent key leaves its
 * default.
 */
#include "app/request/ZQSupportAIModel.h"

const JsonSchema& ZQSupportAIModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("phoneId", &ZQSupportAIModel::m_phoneId)
                                    .optionalField("checkable", &ZQSupportAIModel::m_checkable)
                                    .optionalField("supportedItems", &ZQSupportAIModel::m_supportedItems);
    return s;
}
