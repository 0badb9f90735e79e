#pragma once
// The failure events of the tests ("hitCellularFail", "hitRecorderFail"): the test's own properties
// plus what tells the phone apart on the analytics side: "type" (the test's failure kind), "channel"
// (else "unknown"), "imei" and "sn" from the encrypted store ("unknown" when empty). Main thread.
#include <nlohmann/json.hpp>

#include <string_view>

class ZQTestFailEvent {
public:
    ZQTestFailEvent() = delete;

    // A copy of para (an object; anything else counts as empty) with the four properties added.
    static nlohmann::json properties(std::string_view type, const nlohmann::json& para);
    // Logs the event with the identity masked, as every log line is, and sends it unmasked.
    static void track(std::string_view eventName, std::string_view type, const nlohmann::json& para);
};
