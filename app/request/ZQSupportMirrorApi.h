/*
 * Posts a product id to "lumara/match" and answers whether the mirror device can inspect that
 * product.
 */
#pragma once
// Whether the mirror device can inspect this product.
#include "app/request/VeltraBaseApi.h"

#include <cstdint>

class ZQSupportMirrorApi : public VeltraBaseApi {
public:
    // The id defaults to 0, so setProductId or initWithProductId must supply the real id before
    // sending.
    explicit ZQSupportMirrorApi(std::int64_t productId = 0) : m_productId(productId) {}
    static std::shared_ptr<ZQSupportMirrorApi> initWithProductId(std::int64_t productId)
    {
        return std::make_shared<ZQSupportMirrorApi>(productId);
    }

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // The body is built from m_productId when the request is sent, so a later setProductId still
    // takes effect.
    std::optional<nlohmann::json> requestArgument() override { return nlohmann::json{{"productId", m_productId}}; }
    // The boolean value of "data" for code 200; NO otherwise.
    bool saveResult() override;

    std::int64_t productId() const { return m_productId; }
    void setProductId(std::int64_t id) { m_productId = id; }

private:
    std::int64_t m_productId = 0;
};
