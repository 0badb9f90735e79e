/*
 * The page's JSON schema: the base model's fields plus optional items and title, built once in a
 * function-local static.
 */
#include "app/identity/ZQCertifyRecorderPageModel.h"

const JsonSchema& ZQCertifyRecorderPageModel::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("items", &ZQCertifyRecorderPageModel::m_items)
        .optionalField("title", &ZQCertifyRecorderPageModel::m_title);
    return s;
}
