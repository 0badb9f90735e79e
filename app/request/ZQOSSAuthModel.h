#pragma once
// Temporary credentials of the object storage, as the credential request answers them. All six
// texts must be present.
#include "app/core/JsonModel.h"

#include <string>

// The entry holding the last credential reply's "data" (ZQOSSAuthStore keeps it).
inline constexpr std::string_view kOSSAuthDataKey = "ZQ_OSS_Auth_Data";

class ZQOSSAuthModel : public JsonModelOf<ZQOSSAuthModel> {
public:
    static const JsonSchema& schema();

    const std::string& accessKeyId() const { return m_accessKeyId; }
    void setAccessKeyId(std::string v) { m_accessKeyId = std::move(v); }
    const std::string& accessKeySecret() const { return m_accessKeySecret; }
    void setAccessKeySecret(std::string v) { m_accessKeySecret = std::move(v); }
    const std::string& securityToken() const { return m_securityToken; }
    void setSecurityToken(std::string v) { m_securityToken = std::move(v); }
    const std::string& bucketName() const { return m_bucketName; }
    void setBucketName(std::string v) { m_bucketName = std::move(v); }
    const std::string& folder() const { return m_folder; }
    void setFolder(std::string v) { m_folder = std::move(v); }
    // "yyyy-MM-dd'T'HH:mm:ssZ".
    const std::string& expiration() const { return m_expiration; }
    void setExpiration(std::string v) { m_expiration = std::move(v); }

private:
    std::string m_accessKeyId;
    std::string m_accessKeySecret;
    std::string m_securityToken;
    std::string m_bucketName;
    std::string m_folder;
    std::string m_expiration;
};

using ZQOSSAuthModelPtr = std::shared_ptr<ZQOSSAuthModel>;
