#pragma once
// How the robotic file server answers one request (GET or HEAD; the server refuses other methods):
// the answer is the file's whole contents. Only regular files under Documents/RoboticFile are served
// (every address the application hands out points there): the decoded path must name one without
// "." or ".." segments, and its real location, symbolic links resolved, must still lie in that
// folder. That location is then opened one folder at a time without following any link, and the
// opened file must be the very file that was checked (same device and inode); the body is sent
// from that descriptor. A name swapped for a link, or for another file, between the check and the
// open is never served. Anything else is answered by the server as not found.
#include "host/net/HttpServerResponse.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class ZQHttpConnection {
public:
    explicit ZQHttpConnection(std::filesystem::path documentsDirectory);

    // The response for the request, or nothing for the server's own "not found".
    std::optional<host::net::HttpServerResponse> httpResponseForMethod(std::string_view method, std::string_view path) const;

    // The file a decoded request path names, when it is one that may be served (its real location).
    std::optional<std::filesystem::path> servedFile(std::string_view path) const;
    // That file opened for reading (a descriptor the caller owns) after the checks above; -1 with
    // errno set when it cannot be opened, ELOOP or ESTALE when it is no longer the checked file.
    int openServedFile(const std::filesystem::path& realPath) const;

    static std::string contentTypeForPath(const std::filesystem::path& path);

private:
    std::filesystem::path m_documents;
};
