#pragma once
// A token for the station machine's own object storage, asked for by the machine's serial number with
// a signed query: HMAC-SHA256 over application key, nonce, serial number and timestamp with the
// application secret. Key and secret (one pair for production, one for the other states) and the
// timestamp are settings of the bundle ("TarvoAppKey...", "TarvoAppSecret...", "TarvoTokenTimestamp").
#include "app/request/VeltraBaseApi.h"

#include <string>

class GetTarvoOSSAuthApi : public VeltraBaseApi {
public:
    explicit GetTarvoOSSAuthApi(std::string serialNo = {}) : m_serialNo(std::move(serialNo)) {}
    static std::shared_ptr<GetTarvoOSSAuthApi> initWithSerialNo(std::string serialNo)
    {
        return std::make_shared<GetTarvoOSSAuthApi>(std::move(serialNo));
    }

    // Station services + "creative-mirror-service/gateway/oss/app/token?serialNo=<escaped>&" and the
    // signed items.
    std::string requestUrl() override;
    // "appKey=&nonce=&timestamp=&sign=" appended to url; a fresh nonce every time.
    std::string appendAuthInfoToUrl(const std::string& url) const;
    // The escaped Base64 signature of one request.
    std::string signWithTime(double timestamp, const std::string& nonce) const;

    static std::string AppKey();
    static std::string AppSecret();
    // The fixed timestamp (milliseconds since 1970) the token service is set up with.
    static double Timestamp();
    // 32 random letters and digits.
    static std::string nonce();
    // Standard Base64 of the HMAC-SHA256 of content (UTF-8) under secret (its bytes).
    static std::string hmacSHA256WithSecret(const std::string& secret, const std::string& content);
    // Percent-encoded UTF-8 with "!*'();:@&=+$,/?%#[]" escaped.
    static std::string URLEncodedString(const std::string& text);

    const std::string& serialNo() const { return m_serialNo; }

private:
    std::string m_serialNo;
};
