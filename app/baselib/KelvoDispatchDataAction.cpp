/*
 * Extends the dispatch schema with the optional data field and registers the payload as a
 * transient field.
 */
#include "app/baselib/KelvoDispatchDataAction.h"

const JsonSchema& KelvoDispatchDataAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoDispatchAction::schema())
        .optionalField("data", &KelvoDispatchDataAction::m_data)
        .transientField("payload", &KelvoDispatchDataAction::m_payload);
    return s;
}
