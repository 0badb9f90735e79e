#pragma once
// Where tests leave the pictures of the screens they render, for a person to look at: under the
// directory named by INSPECTION_SHOTS_DIR, one folder per suite; without it, inside the current
// environment's temporary home, which goes with the test (parallel tests never share a file and
// nothing is left outside the test's own directory).
#include "host/foundation/AppEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace testsupport {

inline std::filesystem::path shotsDirectory(std::string_view suite)
{
    const char* chosen = std::getenv("INSPECTION_SHOTS_DIR");
    std::filesystem::path base = chosen && *chosen ? std::filesystem::path(chosen)
                                                   : host::AppEnvironment::current().container().tmp() / "shots";
    auto dir = base / suite;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace testsupport
