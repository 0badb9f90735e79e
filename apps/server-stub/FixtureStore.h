#pragma once
// The stub's canned replies: JSON files in a directory ("health" is health.json), and replacements
// set in memory (by a test or over the control API) that take precedence over the files. Files are
// read on every use, so an edited fixture applies at once.
#include "host/foundation/ErrorOr.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace stub {

class FixtureStore {
public:
    explicit FixtureStore(std::filesystem::path directory);

    const std::filesystem::path& directory() const { return m_directory; }

    // The fixture's JSON; an error for an unknown name, an unreadable file or text that is not JSON.
    host::ErrorOr<nlohmann::json> load(const std::string& name) const;
    // Names are a path below the directory without extension: letters, digits, "_", "-", "." and "/",
    // no "..", no leading "/". Anything else is refused, so no name reaches outside the directory.
    static bool isValidName(const std::string& name);

    host::ErrorOr<void> set(const std::string& name, nlohmann::json value);
    void removeOverride(const std::string& name);
    // Whether a replacement stands in for the file (a handler that checks requests then answers with
    // the replacement as it is).
    bool isOverridden(const std::string& name) const;
    void clearOverrides();

private:
    std::filesystem::path m_directory;
    mutable std::mutex m_mutex;
    std::map<std::string, nlohmann::json> m_overrides;
};

} // namespace stub
