/*
 * Holds one channel entry read from JSON through the schema defined alongside it, with a getter
 * and a setter for each of its three fields.
 */
#pragma once
// One channel of the engineering screen's channel list.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>

class ZQAppChannelModel : public JsonModelOf<ZQAppChannelModel> {
public:
    static const JsonSchema& schema();

    const std::string& appId() const { return m_appId; }
    void setAppId(std::string v) { m_appId = std::move(v); }
    // This is the only optional field; it stays empty when the entry lacks "channelNameEn".
    const std::optional<std::string>& channelNameEn() const { return m_channelNameEn; }
    void setChannelNameEn(std::optional<std::string> v) { m_channelNameEn = std::move(v); }
    const std::string& channelNameZh() const { return m_channelNameZh; }
    void setChannelNameZh(std::string v) { m_channelNameZh = std::move(v); }

private:
    std::string m_appId;
    std::optional<std::string> m_channelNameEn;
    std::string m_channelNameZh;
};

using ZQAppChannelModelPtr = std::shared_ptr<ZQAppChannelModel>;
