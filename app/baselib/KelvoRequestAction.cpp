/*
 * The request's JSON form is the base model's fields plus identifier and data. The payload is
 * transient and is kept only on the object.
 */
#include "app/baselib/KelvoRequestAction.h"

const JsonSchema& KelvoRequestAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("identifier", &KelvoRequestAction::m_identifier)
        .optionalField("data", &KelvoRequestAction::m_data)
        .transientField("payload", &KelvoRequestAction::m_payload);
    return s;
}
