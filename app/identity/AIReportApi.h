#pragma once
// Sends the station's report (the AI report) when the station ends its run.
#include "app/request/VeltraBaseApi.h"

#include <memory>

class AIReportApi : public VeltraBaseApi {
public:
    // The body is kept as given; "uuid" is written into it when the request is sent.
    explicit AIReportApi(nlohmann::json body = nlohmann::json::object()) : m_testReportDict(std::move(body)) {}
    static std::shared_ptr<AIReportApi> initWith(nlohmann::json body)
    {
        return std::make_shared<AIReportApi>(std::move(body));
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // The body with "uuid": the stored IMEI (empty when none is stored) followed by the time in
    // milliseconds.
    std::optional<nlohmann::json> requestArgument() override;
    // YES for an answer with "code" 200.
    bool saveResult() override;

    const nlohmann::json& mTestReportDict() const { return m_testReportDict; }

private:
    nlohmann::json m_testReportDict;
};
