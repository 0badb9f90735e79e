#pragma once
// A whole station inspection played on a running phone (station-sim's run command).
#include "StationSim.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stationsim {

class StationRun {
public:
    StationRun(const Options& options, StationClient& client) : m_options(options), m_client(client) {}

    // Plays the inspection; scriptPath may be empty. 0 when the report number was read off the
    // phone's screen, 1 when the run ended without it, 2 for a bad script.
    int play(const std::string& scriptPath);

    // One operation of the station on a test screen: its id, its data, and how long the station lets
    // it run before the next (a recording, a video, a vibration).
    struct Operation {
        int id = 0;
        nlohmann::json data = nlohmann::json::object();
        double holdSeconds = 0;
    };
    // What the station does on the screen of an item while it waits for the station.
    static std::vector<Operation> operationsFor(std::int64_t itemId);
    // The item's name for the terminal.
    static std::string itemName(std::int64_t itemId);

private:
    struct Outcome {
        std::string line;   // for the terminal
        bool stationDecided = false;
    };
    bool loadScript(const std::string& path);
    std::optional<StationFrame> request(std::int16_t command, const nlohmann::json& body, double timeout);
    Outcome inspectItem(std::int64_t itemId);
    // The item's result as the phone's item list says, when it lists it.
    std::optional<int> storedResult(std::int64_t itemId);
    // The operations on a waiting screen; what they brought back, for the item's line.
    std::string operate(std::int64_t itemId);
    void displayCheck();
    std::optional<std::string> readReportNumber();
    void say(const std::string& line);

    const Options& m_options;
    StationClient& m_client;
    std::optional<std::string> m_imei;
    std::map<std::int64_t, int> m_verdicts;
    nlohmann::json m_finish = {{"inspectionReportId", "SIM-RUN-0001"}, {"machineId", "station-sim"}, {"stayBright", true}};
    double m_itemTimeout = 20;
    // Waits of their own, by item id (the items whose screens never tell a station they wait for it
    // need no more than a moment).
    std::map<std::int64_t, double> m_itemTimeouts;
    double m_reportTimeout = 120;
    std::filesystem::file_time_type m_screenBeforeFinish = std::filesystem::file_time_type::min();
};

} // namespace stationsim
