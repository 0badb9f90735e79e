/*
 * Wraps the app container's directories and the host file manager: directory paths lose a trailing
 * slash, failed listings give nullopt, and file creation first checks that the normalized path
 * lies under the home directory, then makes the directory, or the parent and an empty file.
 */
#include "app/baselib/KelvoFileManager.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string withoutTrailingSlash(std::string path)
{
    // A lone "/" is kept, since dropping its slash would leave nothing.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

const host::AppContainer& container() { return host::AppEnvironment::current().container(); }

} // namespace

std::string KelvoFileManager::rootPath() { return withoutTrailingSlash(container().home().string()); }

std::string KelvoFileManager::tmpPath() { return withoutTrailingSlash(container().tmp().string()); }

std::string KelvoFileManager::caChePath() { return withoutTrailingSlash(container().caches().string()); }

std::string KelvoFileManager::documentsPath() { return withoutTrailingSlash(container().documents().string()); }

bool KelvoFileManager::fileExists(std::string_view path) { return host::FileManager::fileExists(std::string(path)); }

bool KelvoFileManager::fileIsDirectory(std::string_view path)
{
    return host::FileManager::isDirectory(std::string(path));
}

std::optional<std::vector<std::string>> KelvoFileManager::filesInDirectory(std::string_view path)
{
    if (!fileIsDirectory(path))
        return std::nullopt;
    std::error_code error;
    auto names = host::FileManager::contentsOfDirectory(std::string(path), &error);
    if (error)
        return std::nullopt;
    return names;
}

std::optional<std::string> KelvoFileManager::createFile(std::string_view path, bool isDirectory)
{
    // Only inside the home directory: ".." cannot lead out of it, and a path that merely mentions the
    // home directory somewhere is not inside it.
    const std::filesystem::path normal = std::filesystem::path(std::string(path)).lexically_normal();
    const std::filesystem::path root = std::filesystem::path(rootPath()).lexically_normal();
    // Compares path components: with root "/home/app", "/home/app/a/../b" normalizes to
    // "/home/app/b", matches every root component and leaves normalAt at "b", while
    // "/home/application/x" fails at its third component.
    auto [rootEnd, normalAt] = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
    // The path must also go past the root, so the home directory itself is refused.
    if (rootEnd != root.end() || normalAt == normal.end()) {
        LOG_WARN("createFile: {} is not inside the home directory", path);
        return std::nullopt;
    }
    const std::string name = normal.filename().string();
    // A trailing slash normalizes to an empty filename, so "/home/app/dir/" is refused.
    if (name.empty())
        return std::nullopt;
    return createFileUnderDirectory(name, normal.parent_path().string(), isDirectory);
}

std::optional<std::string> KelvoFileManager::createFileUnderDirectory(std::string_view name, std::string_view directory,
                                                                      bool isDirectory)
{
    std::string dir(directory);
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    std::string cleanName;
    // Slashes are stripped from the name so that it cannot reach into a subdirectory: "a/b"
    // becomes "ab".
    for (char c : name)
        if (c != '/')
            cleanName.push_back(c);
    const std::string full = dir + "/" + cleanName;
    if (isDirectory) {
        if (fileExists(full))
            return full;
        if (!host::FileManager::createDirectory(full))
            return std::nullopt;
        return full;
    }
    // For files the parent directory is made if it is missing, then an empty file is written only
    // when nothing exists at the path, so existing content is kept.
    if (!fileIsDirectory(dir) && !host::FileManager::createDirectory(dir))
        return std::nullopt;
    if (!fileExists(full) && !host::FileManager::writeAtomically(full, ""))
        return std::nullopt;
    return full;
}
