/*
 * Maps a touch page to JSON: the base model's fields plus items and title, either of which may be
 * absent.
 */
#include "app/identity/ZQCertifyTouchPageModel.h"

const JsonSchema& ZQCertifyTouchPageModel::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("items", &ZQCertifyTouchPageModel::m_items)
        .optionalField("title", &ZQCertifyTouchPageModel::m_title);
    return s;
}
