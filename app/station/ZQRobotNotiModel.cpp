/*
 * Builds the notice model's JSON mapping once, on first call: all five fields are optional, and
 * three also carry the second key that the header's comments give them ("color", "needShunt",
 * "stayBright").
 */
#include "app/station/ZQRobotNotiModel.h"

const JsonSchema& ZQRobotNotiModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("colorHex", &ZQRobotNotiModel::m_colorHex, "color")
                                    .optionalField("modelName", &ZQRobotNotiModel::m_modelName)
                                    .optionalField("orderNo", &ZQRobotNotiModel::m_orderNo)
                                    .optionalField("isNeedShunt", &ZQRobotNotiModel::m_isNeedShunt, "needShunt")
                                    .optionalField("isStayBright", &ZQRobotNotiModel::m_isStayBright, "stayBright");
    return s;
}
