/*
 * The responder action's JSON form is the base model's fields plus value, context and actionType,
 * each optional.
 */
#include "app/baselib/KelvoResponderAction.h"

const JsonSchema& KelvoResponderAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("value", &KelvoResponderAction::m_value)
        .optionalField("context", &KelvoResponderAction::m_context)
        .optionalField("actionType", &KelvoResponderAction::m_actionType);
    return s;
}
