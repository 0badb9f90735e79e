#pragma once
// An application's settings for the base library: its channel and channel name. Applications derive
// from it to add settings of their own, which KelvoApplication keeps as extra values.
#include "app/baselib/KelvoBaseModel.h"

#include <optional>
#include <string>

class KelvoBaseApplicationConfig : public JsonModelOf<KelvoBaseApplicationConfig, KelvoBaseModel> {
public:
    static const JsonSchema& schema()
    {
        static const JsonSchema s = JsonSchema()
                                        .inherit(KelvoBaseModel::schema())
                                        .optionalField("appChannel", &KelvoBaseApplicationConfig::m_appChannel)
                                        .optionalField("appChannelName", &KelvoBaseApplicationConfig::m_appChannelName);
        return s;
    }
    const std::optional<std::string>& appChannel() const { return m_appChannel; }
    void setAppChannel(std::optional<std::string> v) { m_appChannel = std::move(v); }
    const std::optional<std::string>& appChannelName() const { return m_appChannelName; }
    void setAppChannelName(std::optional<std::string> v) { m_appChannelName = std::move(v); }

private:
    std::optional<std::string> m_appChannel;
    std::optional<std::string> m_appChannelName;
};
