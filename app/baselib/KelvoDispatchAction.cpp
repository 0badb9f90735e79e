/*
 * Builds the dispatch answers' JSON schema once: the base model's fields plus three optional ones.
 */
#include "app/baselib/KelvoDispatchAction.h"

const JsonSchema& KelvoDispatchAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("identifier", &KelvoDispatchAction::m_identifier)
        .optionalField("from", &KelvoDispatchAction::m_from)
        .optionalField("actionType", &KelvoDispatchAction::m_actionType);
    return s;
}
