#pragma once
// Paths of the application's container and small file-system helpers. Nothing here raises: creation
// failures give nothing.
#include "app/baselib/KelvoBaseModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KelvoFileManager : public JsonModelOf<KelvoFileManager, KelvoBaseModel> {
public:
    static const JsonSchema& schema() { return KelvoBaseModel::schema(); }

    // The container's home, tmp, Library/Caches and Documents directories, without a trailing "/".
    static std::string rootPath();
    static std::string tmpPath();
    static std::string caChePath();
    static std::string documentsPath();

    static bool fileExists(std::string_view path);
    static bool fileIsDirectory(std::string_view path);
    // The names in a directory; nothing when the path is not a directory or cannot be listed.
    static std::optional<std::vector<std::string>> filesInDirectory(std::string_view path);
    // Makes the file (empty) or directory at a full path inside the home directory, with the missing
    // directories above it; an existing one is left as it is. The path, or nothing.
    static std::optional<std::string> createFile(std::string_view path, bool isDirectory);
    // The same for a name (every "/" removed) in a directory.
    static std::optional<std::string> createFileUnderDirectory(std::string_view name, std::string_view directory,
                                                              bool isDirectory);
};
