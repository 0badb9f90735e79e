/*
 * Maps a channel entry: appId and channelNameZh are required, channelNameEn may be absent. The
 * schema is built once, on first call.
 */
#include "app/request/ZQAppChannelModel.h"

const JsonSchema& ZQAppChannelModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .requiredField("appId", &ZQAppChannelModel::m_appId)
                                    .optionalField("channelNameEn", &ZQAppChannelModel::m_channelNameEn)
                                    .requiredField("channelNameZh", &ZQAppChannelModel::m_channelNameZh);
    return s;
}
