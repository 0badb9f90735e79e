/*
 * Maps a SIM page to JSON: the base model's fields plus the optional items and title.
 */
#include "app/identity/ZQCertifySimPageModel.h"

const JsonSchema& ZQCertifySimPageModel::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("items", &ZQCertifySimPageModel::m_items)
        .optionalField("title", &ZQCertifySimPageModel::m_title);
    return s;
}
