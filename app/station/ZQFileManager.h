#pragma once
// The files a test produces for the station (photos, videos, recordings, screenshots): stored under
// Documents/RoboticFile, served by the robotic file server, addressed by "http://<phone>:10125/<path>".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class ZQFileManager {
public:
    ZQFileManager() = delete;

    static constexpr std::string_view kFolderName = "RoboticFile";
    // The port in the addresses given to stations when the server stands for the simulated phone.
    static constexpr std::uint16_t kStationFilePort = 10125;

    // Documents/RoboticFile of the current container.
    static std::filesystem::path roboticFolder();
    // Writes the data as RoboticFile/<milliseconds since 1970>.<suffix>, or with a name prefix as
    // RoboticFile/<prefix>_<milliseconds>.<suffix> (creating the folder) and returns that relative path;
    // nothing when it cannot be written. Two files in one millisecond get consecutive numbers, never
    // the same name. The suffix keeps only letters and digits, the prefix also underscores.
    static std::optional<std::string> saveFile(std::string_view data, std::string_view fileSuffix,
                                               std::string_view namePrefix = {});
    // "http://<phone's address>:10125/<relative path>" ("error" as the address when the phone has none);
    // the phone's own requests to that address go to the file server on loopback.
    // When the file server listens on one of this machine's interfaces instead of 127.0.0.1, the
    // address and port are where it listens: a station on the local network fetches from there.
    static std::string stationFileURL(std::string_view relativePath);
};
