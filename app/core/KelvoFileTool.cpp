/*
 * Maps a caller's name to a file in the application's caches directory and stores or reads JSON or
 * plain text there. Both save paths create the parent directory first, so a name with a folder
 * part works, and hand the whole text to an atomic write. The JSON reader parses without
 * exceptions and turns every failure into nothing.
 */
#include "app/core/KelvoFileTool.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

std::filesystem::path KelvoFileTool::filePath(std::string_view name)
{
    return host::AppEnvironment::current().container().caches() / std::string(name);
}

bool KelvoFileTool::saveToFile(std::string_view name, const nlohmann::json& data)
{
    std::string text;
    try {
        // Two-space indentation. dump throws on strings that are not valid UTF-8, which ends the
        // save with false before any file is touched.
        text = data.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    const auto path = filePath(name);
    host::FileManager::createDirectory(path.parent_path());
    return host::FileManager::writeAtomically(path, text);
}

std::optional<nlohmann::json> KelvoFileTool::getDataFromFilePath(std::string_view name,
                                                                 std::optional<std::string_view> keyPath)
{
    auto text = host::FileManager::readString(filePath(name));
    if (!text)
        return std::nullopt;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    if (!keyPath || keyPath->empty())
        return parsed;
    if (!parsed.is_object())
        return std::nullopt;
    // One top-level key, taken literally: "a.b" looks for a key named "a.b", not a nested value.
    auto it = parsed.find(std::string(*keyPath));
    if (it == parsed.end())
        return std::nullopt;
    return *it;
}

std::optional<std::string> KelvoFileTool::getJsonStringFromFilePath(std::string_view name)
{
    std::error_code error;
    auto text = host::FileManager::readString(filePath(name), &error);
    if (!text) {
        LOG_INFO("获取文件失败：{}", error.message());
        return std::nullopt;
    }
    return text;
}

bool KelvoFileTool::saveStringToFile(std::string_view name, std::string_view text)
{
    std::error_code error;
    const auto path = filePath(name);
    host::FileManager::createDirectory(path.parent_path());
    if (!host::FileManager::writeAtomically(path, text, &error)) {
        LOG_INFO("写入文件失败：{}", error.message());
        return false;
    }
    return true;
}
