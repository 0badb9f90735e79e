/*
 * Binds each of the six JSON credential keys to its member for mapping.
 */
#include "app/request/ZQOSSAuthModel.h"

const JsonSchema& ZQOSSAuthModel::schema()
{
    // Each key is bound through requiredField, and the schema is built once and shared by every
    // mapping.
    static const JsonSchema s = JsonSchema()
                                    .requiredField("accessKeyId", &ZQOSSAuthModel::m_accessKeyId)
                                    .requiredField("accessKeySecret", &ZQOSSAuthModel::m_accessKeySecret)
                                    .requiredField("securityToken", &ZQOSSAuthModel::m_securityToken)
                                    .requiredField("bucketName", &ZQOSSAuthModel::m_bucketName)
                                    .requiredField("folder", &ZQOSSAuthModel::m_folder)
                                    .requiredField("expiration", &ZQOSSAuthModel::m_expiration);
    return s;
}
