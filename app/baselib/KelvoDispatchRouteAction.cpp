/*
 * Builds the route answer's schema once: the dispatch fields plus an optional target class, extras
 * and route type.
 */
#include "app/baselib/KelvoDispatchRouteAction.h"

const JsonSchema& KelvoDispatchRouteAction::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoDispatchAction::schema())
        .optionalField("targetClass", &KelvoDispatchRouteAction::m_targetClass)
        .optionalField("extras", &KelvoDispatchRouteAction::m_extras)
        .optionalField("routeType", &KelvoDispatchRouteAction::m_routeType);
    return s;
}
