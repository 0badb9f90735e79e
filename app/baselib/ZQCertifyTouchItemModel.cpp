/*
 * Builds the touch-test record's JSON schema once, on first call, and reuses it. The schema takes
 * the base model's fields and adds five optional ones, each keyed by its member's name.
 */
#include "app/baselib/ZQCertifyTouchItemModel.h"

const JsonSchema& ZQCertifyTouchItemModel::schema()
{
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("reportNum", &ZQCertifyTouchItemModel::m_reportNum)
        .optionalField("imei", &ZQCertifyTouchItemModel::m_imei)
        .optionalField("screenShotFilePath", &ZQCertifyTouchItemModel::m_screenShotFilePath)
        .optionalField("time", &ZQCertifyTouchItemModel::m_time)
        .optionalField("isSuccess", &ZQCertifyTouchItemModel::m_isSuccess);
    return s;
}
