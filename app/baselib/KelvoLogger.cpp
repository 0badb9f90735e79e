/*
 * Appends text to one file in Documents through a writing handle opened at creation. Reads open a
 * new handle each time, so they see every write already synchronised.
 */
#include "app/baselib/KelvoLogger.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <fstream>

const JsonSchema& KelvoLogger::schema()
{
    static const JsonSchema s =
        JsonSchema().inherit(KelvoBaseModel::schema()).optionalField("logPath", &KelvoLogger::m_logPath);
    return s;
}

std::shared_ptr<KelvoLogger> KelvoLogger::initWithfile(std::string_view fileName)
{
    const std::filesystem::path name(fileName);
    // The path form catches separators: "a/b" has a parent path and is refused.
    if (fileName.empty() || name.has_parent_path() || name == "." || name == "..") {
        LOG_ERROR("KelvoLogger: \"{}\" is not a file name", fileName);
        return nullptr;
    }
    const auto path = host::AppEnvironment::current().container().documents() / name;
    std::error_code ec;
    // Errors are ignored here and in the existence check; a file that could not be made shows up
    // when the handle fails to open below.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!std::filesystem::exists(path, ec))
        std::ofstream(path, std::ios::binary).flush();
    auto logger = std::make_shared<KelvoLogger>();
    logger->m_logPath = path.string();
    logger->m_file = host::FileHandle::forWritingAtPath(path);
    if (!logger->m_file) {
        LOG_ERROR("KelvoLogger: cannot open {} for writing", path.string());
        return nullptr;
    }
    return logger;
}

void KelvoLogger::writeLog(std::string_view text)
{
    std::lock_guard lock(m_lock);
    // A copy or a default-constructed logger has no handle, so its texts are dropped.
    if (!m_file)
        return;
    m_file->seekToEndOfFile();
    m_file->writeData(text);
    m_file->synchronizeFile();
}

std::string KelvoLogger::readLog() const
{
    if (!m_logPath)
        return {};
    auto reader = host::FileHandle::forReadingAtPath(*m_logPath);
    return reader ? reader->readDataToEndOfFile() : std::string();
}
