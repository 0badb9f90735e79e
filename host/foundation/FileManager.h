#pragma once
// File operations the application needs, over std::filesystem. Nothing here throws: each operation
// tells success in its result and, when asked, the reason in an error code.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

class FileManager {
public:
    using Path = std::filesystem::path;

    // True for anything at the path (a dangling symbolic link counts as nothing).
    static bool fileExists(const Path& path);
    static bool isDirectory(const Path& path);

    // Creates the directory and any missing parents; true when it exists afterwards.
    static bool createDirectory(const Path& path, std::error_code* error = nullptr);

    // The names of the directory's entries (no "." or ".."), sorted; empty with an error when it cannot be read.
    static std::vector<std::string> contentsOfDirectory(const Path& path, std::error_code* error = nullptr);

    // Replaces the file's contents all at once: the data goes to a temporary file in the same directory,
    // is synced to disk and renamed over the target, so a reader or a crash sees the old or the new
    // contents, never a mix. An existing file keeps its permissions. No temporary file is left behind.
    static bool writeAtomically(const Path& path, std::string_view data, std::error_code* error = nullptr);

    static std::optional<std::vector<std::uint8_t>> readData(const Path& path, std::error_code* error = nullptr);
    static std::optional<std::string> readString(const Path& path, std::error_code* error = nullptr);

    // Removes a file, a link or a whole directory tree; false when nothing was there.
    static bool removeItem(const Path& path, std::error_code* error = nullptr);
    // Moves or renames; fails when the destination exists (as the platform does). Works across file systems.
    static bool moveItem(const Path& from, const Path& to, std::error_code* error = nullptr);
    // Copies a file or a directory tree; fails when the destination exists.
    static bool copyItem(const Path& from, const Path& to, std::error_code* error = nullptr);

    // Size in bytes of a regular file.
    static std::optional<std::uint64_t> fileSize(const Path& path, std::error_code* error = nullptr);
    static std::optional<std::chrono::system_clock::time_point> modificationDate(const Path& path,
        std::error_code* error = nullptr);
};

} // namespace host
