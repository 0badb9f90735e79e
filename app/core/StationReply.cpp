/*
 * Builds the JSON messages the application sends back to the station and posts them, with the
 * request's header bytes, as the reply notification. Operation replies carry type 6 and ready
 * announcements type 5, each around a data object that optional extras extend.
 */
#include "app/core/StationReply.h"

#include "app/core/StationNotifications.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Value.h"

namespace station_reply {

std::vector<std::uint8_t> headerOf(const nlohmann::json& robotData)
{
    const auto* header = host::value::find(robotData, kRobotHeaderKey);
    if (!header)
        return {};
    // The header arrives either as binary or as an array of numbers; each number keeps only its
    // low 8 bits, so 258 becomes 2. Any other form gives an empty header.
    if (header->is_binary())
        return std::vector<std::uint8_t>(header->get_binary().begin(), header->get_binary().end());
    if (header->is_array()) {
        std::vector<std::uint8_t> bytes;
        for (const auto& b : *header)
            bytes.push_back(static_cast<std::uint8_t>(host::value::intOf(b)));
        return bytes;
    }
    return {};
}

namespace {

nlohmann::json withExtras(nlohmann::json data, const nlohmann::json& extras)
{
    // Extras overwrite keys already set, so an extras "result" replaces the given result. Extras
    // that are not an object are ignored.
    if (extras.is_object())
        for (const auto& [key, value] : extras.items())
            data[key] = value;
    return data;
}

} // namespace

nlohmann::json operationReply(int result, const nlohmann::json& operationId, const nlohmann::json& extras)
{
    return operationReply(withExtras({{"result", result}, {"operationId", operationId}}, extras));
}

nlohmann::json operationReply(nlohmann::json data) { return {{"type", 6}, {"data", std::move(data)}}; }

nlohmann::json readyAnnouncement(std::int64_t itemId, const nlohmann::json& extras)
{
    return {{"type", 5}, {"data", withExtras({{"result", 3}, {"itemId", itemId}}, extras)}};
}

bool isRobotCheck(const nlohmann::json& robotData) { return host::value::boolOf(robotData, kRobotCheckKey); }

void post(const std::vector<std::uint8_t>& header, const nlohmann::json& payload)
{
    std::string text;
    // String payloads go out unchanged. Anything else is dumped with four-space indentation, and a
    // dump failure is logged and nothing is posted.
    if (payload.is_string()) {
        text = payload.get<std::string>();
    } else {
        try {
            text = payload.dump(4);
        } catch (const nlohmann::json::exception& error) {
            LOG_ERROR("decode error : {}", error.what());
            return;
        }
    }
    nlohmann::json userInfo = nlohmann::json::object();
    userInfo[std::string(kReplyPayloadKey)] = text;
    userInfo[std::string(kReplyHeaderDataKey)] = nlohmann::json::binary(header);
    host::NotificationCenter::defaultCenter().post(kResPCForOperationNotification, nullptr, std::move(userInfo));
}

} // namespace station_reply
