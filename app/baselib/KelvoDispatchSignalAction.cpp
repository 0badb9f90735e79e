/*
 * Schema of signal answers: the dispatch fields plus the signal, registered as transient.
 */
#include "app/baselib/KelvoDispatchSignalAction.h"

const JsonSchema& KelvoDispatchSignalAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoDispatchAction::schema())
        .transientField("signal", &KelvoDispatchSignalAction::m_signal);
    return s;
}
