/*
 * Builds, on first call, the one shared schema that reads the four optional version-information
 * keys into their members, including the channel parameters.
 */
#include "app/core/ZQVersionInfoModel.h"

const JsonSchema& ZQVersionInfoModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("channelNameZh", &ZQVersionInfoModel::m_channelNameZh)
                                    .optionalField("channelNameEn", &ZQVersionInfoModel::m_channelNameEn)
                                    .optionalField("authorization_qr_code", &ZQVersionInfoModel::m_authorizationQrCode)
                                    .optionalField("channelParameters", &ZQVersionInfoModel::m_channelParameters);
    return s;
}
