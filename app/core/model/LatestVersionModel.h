/*
 * Carries one application version record: its source, version and download address, creation time,
 * app id and name, a remark and the target operating system. Each value is an optional string with
 * a getter and a setter, and schema() ties them to JSON keys.
 */
#pragma once
// One application version record.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>

class LatestVersionModel : public JsonModelOf<LatestVersionModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& sourceType() const { return m_sourceType; }
    void setSourceType(std::optional<std::string> v) { m_sourceType = std::move(v); }
    const std::optional<std::string>& version() const { return m_version; }
    void setVersion(std::optional<std::string> v) { m_version = std::move(v); }
    const std::optional<std::string>& url() const { return m_url; }
    void setUrl(std::optional<std::string> v) { m_url = std::move(v); }
    const std::optional<std::string>& createdDt() const { return m_createdDt; }
    void setCreatedDt(std::optional<std::string> v) { m_createdDt = std::move(v); }
    const std::optional<std::string>& appId() const { return m_appId; }
    void setAppId(std::optional<std::string> v) { m_appId = std::move(v); }
    const std::optional<std::string>& appName() const { return m_appName; }
    void setAppName(std::optional<std::string> v) { m_appName = std::move(v); }
    const std::optional<std::string>& remark() const { return m_remark; }
    void setRemark(std::optional<std::string> v) { m_remark = std::move(v); }
    const std::optional<std::string>& operationSystem() const { return m_operationSystem; }
    void setOperationSystem(std::optional<std::string> v) { m_operationSystem = std::move(v); }

private:
    // Every member is an optional string, so a caller can tell an absent value from an empty one.
    // Versions and dates stay as text and are neither parsed nor compared here.
    std::optional<std::string> m_sourceType;
    std::optional<std::string> m_version;
    std::optional<std::string> m_url;
    std::optional<std::string> m_createdDt;
    std::optional<std::string> m_appId;
    std::optional<std::string> m_appName;
    std::optional<std::string> m_remark;
    std::optional<std::string> m_operationSystem;
};

using LatestVersionModelPtr = std::shared_ptr<LatestVersionModel>;
