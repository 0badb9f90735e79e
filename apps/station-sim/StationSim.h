#pragma once
// The station simulator's pieces shared by its commands.
#include "app/station/StationClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stationsim {

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 10123;
    std::uint16_t filePort = 10125;
    double timeout = 5;
    double linger = 0;
    bool json = false;
    // The picture of the phone's screen that the station's camera sees (run reads the report number off it).
    std::string screen;
};

// One frame on the terminal (or one JSON object per line with --json); direction ">>", "<<" or "event".
void print(const Options& options, const char* direction, const TestHeader& header, const std::optional<std::string>& body);
// The frames read meanwhile, printed.
void printPending(const Options& options, StationClient& client);
// A station file from the phone's file server (a URL's host is the phone's simulated address: only
// its path is used, the request goes to --host).
struct Download {
    std::string path;
    int status = 0;
    std::string body;
    std::string error; // the transport's, when no answer came
};
Download download(const Options& options, const std::string& urlOrPath);
// fetch's command: args[0] a URL or path, args[1] where to save it; prints a line.
bool fetch(const Options& options, const std::vector<std::string>& args);
std::string dump(const nlohmann::json& value);

} // namespace stationsim
