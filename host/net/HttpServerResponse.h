#pragma once
// What a route's handler answers.
#include "host/net/HttpHeaders.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace host::net {

// A file opened by a handler and sent as a response body; closed when the last response that holds
// it is gone. Sending from the descriptor that was checked leaves no window in which the name could
// be pointed elsewhere.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }
    // Hands the descriptor to the caller, who closes it; -1 afterwards.
    int release() { return std::exchange(m_fd, -1); }
    // The descriptor for one sender: this one itself when nothing else holds the file (no copy of
    // it to make and close), a duplicate otherwise. -1 with errno set on failure.
    static int takeOrDuplicate(const std::shared_ptr<OpenFile>& file);

private:
    int m_fd;
};

struct HttpServerResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    // When set, the body is this file's contents, read and sent piece by piece as the client takes
    // it (large files are never held in memory whole); body is then ignored. A file that cannot be
    // opened when the response is sent answers 500.
    std::filesystem::path file;
    // When set, the body is this open file's contents from its start (file and body are ignored).
    std::shared_ptr<OpenFile> openFile;
    // Close the connection without sending anything (a server that vanished mid-request).
    bool dropConnection = false;

    void setContent(std::string content, std::string contentType);
    void setFile(std::filesystem::path path, std::string contentType);
    // Takes ownership of fd.
    void setOpenFile(int fd, std::string contentType);
    void setJson(const nlohmann::json& value, int statusCode = 200);
};

} // namespace host::net
