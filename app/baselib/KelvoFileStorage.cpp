/*
 * Keeps one text file in the storage directory. initWithfile checks the name, makes the directory
 * and an empty file when they are missing, and records the path. Saving, reading and clearing then
 * act on that path, and each gives false or nothing while no path is set.
 */
#include "app/baselib/KelvoFileStorage.h"

#include "app/baselib/KelvoFileManager.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

const JsonSchema& KelvoFileStorage::schema()
{
    static const JsonSchema s =
        JsonSchema().inherit(KelvoBaseModel::schema()).optionalField("storagePath", &KelvoFileStorage::m_storagePath);
    return s;
}

std::string KelvoFileStorage::storageDirectory() { return KelvoFileManager::documentsPath() + "/storage"; }

std::shared_ptr<KelvoFileStorage> KelvoFileStorage::initWithfile(std::string_view fileName)
{
    // Only a plain name passes. Refusing "/", ".", ".." and NUL keeps the joined path one level
    // under the storage directory, so "../x" fails here.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string_view::npos
        || fileName.find('\0') != std::string_view::npos) {
        LOG_ERROR("KelvoFileStorage: \"{}\" is not a file name", fileName);
        return nullptr;
    }
    const std::string directory = storageDirectory();
    if (!KelvoFileManager::fileIsDirectory(directory) && !host::FileManager::createDirectory(directory))
        return nullptr;
    const std::string path = directory + "/" + std::string(fileName);
    // An existing file is left with its content.
    if (!host::FileManager::fileExists(path) && !host::FileManager::writeAtomically(path, ""))
        return nullptr;
    auto storage = std::make_shared<KelvoFileStorage>();
    storage->setStoragePath(path);
    return storage;
}

bool KelvoFileStorage::saveData(std::optional<std::string_view> text)
{
    // An empty text writes nothing; clear is what empties the file.
    if (!text || text->empty() || !m_storagePath)
        return false;
    return host::FileManager::writeAtomically(*m_storagePath, *text);
}

std::optional<std::string> KelvoFileStorage::readData() const
{
    if (!m_storagePath)
        return std::nullopt;
    return host::FileManager::readString(*m_storagePath);
}

bool KelvoFileStorage::clear()
{
    if (!m_storagePath)
        return false;
    return host::FileManager::writeAtomically(*m_storagePath, "");
}
