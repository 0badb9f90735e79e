/*
 * Maps the eight optional version-record keys one to one onto members of the same names; the table
 * is built on the first call only.
 */
#include "app/core/model/LatestVersionModel.h"

const JsonSchema& LatestVersionModel::schema()
{
    using M = LatestVersionModel;
    static const JsonSchema s = JsonSchema()
        .optionalField("sourceType", &M::m_sourceType)
        .optionalField("version", &M::m_version)
        .optionalField("url", &M::m_url)
        .optionalField("createdDt", &M::m_createdDt)
        .optionalField("appId", &M::m_appId)
        .optionalField("appName", &M::m_appName)
        .optionalField("remark", &M::m_remark)
        .optionalField("operationSystem", &M::m_operationSystem);
    return s;
}
