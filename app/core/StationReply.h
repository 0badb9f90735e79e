#pragma once
// The reply of a test runner to the station, as both test bases post it: "Res_PC_For_Operation" with
// the payload as text and the 16 header bytes the station's command handler frames it with.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace station_reply {

// The station-mode data's "header" bytes; empty when there are none.
std::vector<std::uint8_t> headerOf(const nlohmann::json& robotData);
// True when the station-mode data holds "isRobotCheck" with a true value.
bool isRobotCheck(const nlohmann::json& robotData);
// The answer to a station operation: {"type": 6, "data": {"result": result, "operationId": operationId}},
// with the members of `extras` added to "data" (a file's "filePath", a failure's "msg", ...).
nlohmann::json operationReply(int result, const nlohmann::json& operationId,
                              const nlohmann::json& extras = nlohmann::json::object());
// A test runner's word that it is open and ready for the station: {"type": 5, "data": {"result": 3,
// "itemId": itemId}}, with the members of `extras` added to "data".
nlohmann::json readyAnnouncement(std::int64_t itemId, const nlohmann::json& extras = nlohmann::json::object());
// The same envelope around `data` as it stands (the serial captures answer "results" and no "result").
nlohmann::json operationReply(nlohmann::json data);
// Posts the reply. A text payload goes as it is, any other value as pretty-printed JSON; a value
// that cannot be written as JSON is logged ("decode error : ...") and nothing is posted.
void post(const std::vector<std::uint8_t>& header, const nlohmann::json& payload);

} // namespace station_reply
