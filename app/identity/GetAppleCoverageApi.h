#pragma once
// The coverage (warranty) query of the phone by its IMEI: model, capacity, colour, order number,
// coverage end and purchase dates and the item results the server derives from them. A successful
// answer stores the two dates; the caller stores the whole answer. A set of answer codes marks a
// device the service refuses: the server's message is shown and the caller stops retrying.
#include "app/request/VeltraBaseApi.h"

#include <cstdint>
#include <functional>
#include <memory>

// Answer codes of a refused (blocked) device.
inline constexpr std::int64_t kBlackDeviceCodes[] = {13501007, 13501015, 13501016, 13501017};

class GetAppleCoverageApi : public VeltraBaseApi {
public:
    // How the blocked-device message reaches the operator; a ZQAlertView on the key window unless
    // replaced (tests record it).
    using AlertPresenter = std::function<void(const std::string& text)>;
    static void setAlertPresenter(AlertPresenter presenter);

    std::string requestUrl() override;
    VeltraRequestMethod requestMethod() const override { return VeltraRequestMethod::POST; }
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    std::map<std::string, std::string> requestHeaderFieldValueDictionary() override;
    host::Seconds requestTimeoutInterval() const override { return host::Seconds(120); }
    // {"sn": the stored IMEI, "source": the coverage source id}; no body without a stored IMEI.
    std::optional<nlohmann::json> requestArgument() override;
    bool saveResult() override;

    const nlohmann::json& getSupportInfoDict() const { return m_supportInfoDict; }
    std::int64_t isBlackDevice() const { return m_isBlackDevice; }
    void showBlackDeviceAlert(const std::string& text);

private:
    nlohmann::json m_supportInfoDict;
    std::int64_t m_isBlackDevice = 0;
};
