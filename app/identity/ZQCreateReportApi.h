#pragma once
// Creates the test report on the servers; the reply carries the report number shown for scanning.
#include "app/request/VeltraBaseApi.h"

#include <optional>
#include <string>

class ZQCreateReportApi : public VeltraBaseApi {
public:
    // resourceUrl: the object name of the final snapshot, uploaded at the same time.
    explicit ZQCreateReportApi(std::string resourceUrl = {}) : m_objectName(resourceUrl), m_resourceUrl(std::move(resourceUrl))
    {
    }
    static std::shared_ptr<ZQCreateReportApi> initWithResourceUrl(std::string resourceUrl)
    {
        return std::make_shared<ZQCreateReportApi>(std::move(resourceUrl));
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // The report builder's create-report body with "resources" holding exactly the final snapshot; the
    // object name becomes the snapshot's public URL (with the cached storage credentials; an empty text
    // without them). Also switches the proximity monitoring off.
    std::optional<nlohmann::json> requestArgument() override;
    // YES only for code 200 with a report number; otherwise the error overlay says "code:<code>
    // <reason>".
    bool saveResult() override;

    const std::string& resourceUrl() const { return m_resourceUrl; }
    void setResourceUrl(std::string url)
    {
        m_objectName = url;
        m_resourceUrl = std::move(url);
    }
    const std::optional<std::string>& reportNo() const { return m_reportNo; }

private:
    std::string m_objectName;
    // The object name until the body is built, then the object's public address.
    std::string m_resourceUrl;
    std::optional<std::string> m_reportNo;
};
