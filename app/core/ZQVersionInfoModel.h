#pragma once
// The "data" object of the version-information reply: the channel's names, the operator
// authorisation QR data and the channel's feature switches. Every property is optional.
#include "app/core/JsonModel.h"
#include "app/core/ZQChannelParams.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class ZQVersionInfoModel : public JsonModelOf<ZQVersionInfoModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& channelNameZh() const { return m_channelNameZh; }
    void setChannelNameZh(std::optional<std::string> v) { m_channelNameZh = std::move(v); }
    const std::optional<std::string>& channelNameEn() const { return m_channelNameEn; }
    void setChannelNameEn(std::optional<std::string> v) { m_channelNameEn = std::move(v); }
    // The channel's name as the screens show it: the Chinese name to an operator who reads Chinese, the
    // English name (where the server sent one) to any other.
    const std::optional<std::string>& channelNameFor(bool chineseReader) const
    {
        return chineseReader || !m_channelNameEn || m_channelNameEn->empty() ? m_channelNameZh : m_channelNameEn;
    }
    // A dictionary (a token and the QR payload); null when absent.
    const nlohmann::json& authorization_qr_code() const { return m_authorizationQrCode; }
    void setAuthorization_qr_code(nlohmann::json v) { m_authorizationQrCode = std::move(v); }
    const ZQChannelParamsPtr& channelParameters() const { return m_channelParameters; }
    void setChannelParameters(ZQChannelParamsPtr v) { m_channelParameters = std::move(v); }

private:
    std::optional<std::string> m_channelNameZh;
    std::optional<std::string> m_channelNameEn;
    nlohmann::json m_authorizationQrCode;
    ZQChannelParamsPtr m_channelParameters;
};

using ZQVersionInfoModelPtr = std::shared_ptr<ZQVersionInfoModel>;
