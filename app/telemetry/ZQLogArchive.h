#pragma once
// Packs one file into a new zip archive (one entry under the file's own name, deflated, no password).
#include "host/foundation/ErrorOr.h"

#include <filesystem>

class ZQLogArchive {
public:
    // Creates archive (replacing a file of that name), adds source, closes it. An error names the
    // step that failed; a half-written archive is removed.
    static host::ErrorOr<void> packFile(const std::filesystem::path& source, const std::filesystem::path& archive);
};
