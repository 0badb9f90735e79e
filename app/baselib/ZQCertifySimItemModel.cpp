/*
 * Declares the JSON form of a SIM card record for the certify archive.
 */
#include "app/baselib/ZQCertifySimItemModel.h"

const JsonSchema& ZQCertifySimItemModel::schema()
{
    // Built once and shared; it inherits the base model's fields and adds seven optional ones
    // under these JSON keys.
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .optionalField("reportNum", &ZQCertifySimItemModel::m_reportNum)
        .optionalField("imei", &ZQCertifySimItemModel::m_imei)
        .optionalField("screenShotFilePath", &ZQCertifySimItemModel::m_screenShotFilePath)
        .optionalField("time", &ZQCertifySimItemModel::m_time)
        .optionalField("hasSimCard", &ZQCertifySimItemModel::m_hasSimCard)
        .optionalField("isSuccess", &ZQCertifySimItemModel::m_isSuccess)
        .optionalField("carrierName", &ZQCertifySimItemModel::m_carrierName);
    return s;
}
