#pragma once
// One text file under Documents/storage/, read and written whole (the certify archive keeps its JSON
// in such files). Writes replace the file at once, so a reader never sees half of it.
#include "app/baselib/KelvoBaseModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KelvoFileStorage : public JsonModelOf<KelvoFileStorage, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // The storage of that file, created empty when missing. Nothing when the directory or the file
    // cannot be made, or when the name is not a plain file name (names come from reports, and must
    // not lead out of the storage directory).
    static std::shared_ptr<KelvoFileStorage> initWithfile(std::string_view fileName);
    // Documents/storage
    static std::string storageDirectory();

    const std::optional<std::string>& storagePath() const { return m_storagePath; }
    void setStoragePath(std::optional<std::string> path) { m_storagePath = std::move(path); }

    // Replaces the content with a non-empty text; false for an empty or missing text (nothing is
    // written) or when writing fails.
    bool saveData(std::optional<std::string_view> text);
    // The whole file as text; nothing when it cannot be read.
    std::optional<std::string> readData() const;
    // Empties the file.
    bool clear();

private:
    std::optional<std::string> m_storagePath;
};

using KelvoFileStoragePtr = std::shared_ptr<KelvoFileStorage>;
