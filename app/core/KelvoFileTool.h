#pragma once
// Small JSON and text files in the application's caches directory, each under the name the caller
// gives (the start-up chain keeps the item result codes this way, as "NEED_TEST_APPCODE_LIST").
// Writes replace a file all at once, so a reader never sees half of one.
#include "host/foundation/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class KelvoFileTool : public host::Object {
public:
    // The file of that name in the caches directory.
    static std::filesystem::path filePath(std::string_view name);
    // Pretty-printed JSON of the value; false when it cannot be written out or stored.
    static bool saveToFile(std::string_view name, const nlohmann::json& data);
    // The file's JSON (any top-level value); with a non-empty key the value under that key of the
    // file's object. Nothing for a missing file, text that is not JSON or a missing key.
    static std::optional<nlohmann::json> getDataFromFilePath(std::string_view name,
                                                             std::optional<std::string_view> keyPath);
    // The file's text; nothing (and a log line) when it cannot be read.
    static std::optional<std::string> getJsonStringFromFilePath(std::string_view name);
    // False (and a log line) when the text cannot be stored.
    static bool saveStringToFile(std::string_view name, std::string_view text);
};
