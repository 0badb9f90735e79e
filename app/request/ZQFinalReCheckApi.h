/*
 * Posts the item-code model it was given as a JSON body to the older service's
 * "check-abnormal-app-code" endpoint.
 */
#pragma once
// Asks the older service to re-check abnormal item codes; the answer is not used.
#include "app/request/VeltraBaseApi.h"

class ZQFinalReCheckApi : public VeltraBaseApi {
public:
    // The default body is an empty JSON object, so a request built without a model still sends {}.
    explicit ZQFinalReCheckApi(nlohmann::json appCodeInfoModel = nlohmann::json::object())
        : m_appCodeInfoModel(std::move(appCodeInfoModel)) {}

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // The body is the model as stored; setAppCodeInfoModel replaces it before the request goes
    // out.
    std::optional<nlohmann::json> requestArgument() override { return m_appCodeInfoModel; }

    const nlohmann::json& appCodeInfoModel() const { return m_appCodeInfoModel; }
    void setAppCodeInfoModel(nlohmann::json model) { m_appCodeInfoModel = std::move(model); }

private:
    nlohmann::json m_appCodeInfoModel;
};
