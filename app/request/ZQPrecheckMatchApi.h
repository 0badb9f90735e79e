#pragma once
// Sends the pre-check answers so far; the server says whether the questionnaire may stop.
#include "app/request/VeltraBaseApi.h"

class ZQPrecheckMatchApi : public VeltraBaseApi {
public:
    explicit ZQPrecheckMatchApi(nlohmann::json params = nullptr) : m_params(std::move(params)) {}
    static std::shared_ptr<ZQPrecheckMatchApi> initWithParams(nlohmann::json params)
    {
        return std::make_shared<ZQPrecheckMatchApi>(std::move(params));
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // params, or an empty object.
    std::optional<nlohmann::json> requestArgument() override;
    // YES for code 200 with "data.quitQuestion".
    bool saveResult() override;

    const nlohmann::json& params() const { return m_params; }

private:
    nlohmann::json m_params;
};
