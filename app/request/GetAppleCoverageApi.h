#pragma once
// The coverage (warranty) query of the phone by its IMEI: model, capacity, colour, order number,
// coverage end and purchase dates and the item results the server derives from them. A successful
// answer stores the two dates; the caller stores the whole answer. A set of answer codes marks a
// device the service refuses: the server's message is shown and the caller stops retrying.
//
// The quality-check screen and the warranty test service both ask it and handle a usable answer the
// same way (takeCoverageAnswer); what each then does with the first item result is its own.
#include "app/core/AppleCoverageModel.h"
#include "app/request/VeltraBaseApi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Answer codes of a refused (blocked) device.
inline constexpr std::int64_t kBlackDeviceCodes[] = {13501007, 13501015, 13501016, 13501017};

class GetAppleCoverageApi : public VeltraBaseApi {
public:
    // The first item result of a coverage answer.
    struct AppCodeVerdict {
        std::string appPropertyCode;
        std::int64_t appPropertyValue = 0;
    };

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
    // The message card of the blocked device (the request overlays' message card).
    void showBlackDeviceAlert(const std::string& text);

    // After a successful answer (saveResult YES): the coverage record of getSupportInfoDict, kept
    // under the plain key "SorvinSurportInfo" and logged. Nothing when the record does not read.
    AppleCoverageModelPtr takeCoverageAnswer() const;
    // The first entry of the record's appCodes; nothing for an empty list.
    static std::optional<AppCodeVerdict> firstAppCode(const AppleCoverageModel& record);

private:
    nlohmann::json m_supportInfoDict;
    std::int64_t m_isBlackDevice = 0;
};
