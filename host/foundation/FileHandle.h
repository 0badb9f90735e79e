#pragma once
// A file handle (the platform's file handle): opened for reading or writing an existing file, moved to
// its end, written, flushed to storage, read whole, closed with the handle.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class FileHandle {
public:
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Null when the file does not exist or cannot be opened.
    static std::unique_ptr<FileHandle> forWritingAtPath(const std::filesystem::path& path);
    static std::unique_ptr<FileHandle> forReadingAtPath(const std::filesystem::path& path);

    std::uint64_t seekToEndOfFile();
    bool writeData(std::string_view bytes);
    // Flushes what was written to storage.
    bool synchronizeFile();
    std::string readDataToEndOfFile();
    void closeFile();

private:
    explicit FileHandle(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace host
