/*
 * Declares the JSON form of a recorder test record.
 */
#include "app/baselib/ZQCertifyRecorderItemModel.h"

const JsonSchema& ZQCertifyRecorderItemModel::schema()
{
    // Built once; the base model's fields come first, and each of the five fields here is optional
    // under the JSON key shown.
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("reportNum", &ZQCertifyRecorderItemModel::m_reportNum)
        .optionalField("isSuccess", &ZQCertifyRecorderItemModel::m_isSuccess)
        .optionalField("time", &ZQCertifyRecorderItemModel::m_time)
        .optionalField("recoderFilePath", &ZQCertifyRecorderItemModel::m_recoderFilePath)
        .optionalField("isPlaying", &ZQCertifyRecorderItemModel::m_isPlaying);
    return s;
}
