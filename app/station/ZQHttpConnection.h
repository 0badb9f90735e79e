#pragma once
// How the robotic file server answers one request (GET or HEAD; the server refuses other methods):
// the answer is the file's whole contents. Only regular files under Documents/RoboticFile are served
// (every address the application hands out points there): the decoded path must name one without
// "." or ".." segments, and its real location, symbolic links resolved, must still lie in that
// folder. That location is then opened one folder at a time without following any link, and the
// opened file must be the very file that was checked (same device and inode); the body is sent
// from that descriptor. A name swapped for a link, or for another file, between the check and the
// open is never served. A request whose path has no link below the folder (every file the
// application saves) is first simply opened that way, name by name: what opens then lies in the
// folder by construction, and the checks above are left for the paths that meet a link or anything
// but folders and a regular file. Anything else is answered by the server as not found.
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

    // The path under Documents that a decoded request path names ("RoboticFile/..."), when it is
    // one that may be asked for at all; nothing on the disk is looked at.
    static std::optional<std::filesystem::path> requestedPath(std::string_view path);

private:
    // That path opened with no symbolic link followed below the folder, when it is a regular file;
    // -1 otherwise (the caller then takes the checks above).
    int openWithoutLinks(const std::filesystem::path& relative) const;

    std::filesystem::path m_documents;
};
