#pragma once
// How the robotic file server answers one request: any method asks for a file, and the answer is the
// file's whole contents. Only regular files under Documents/RoboticFile are served (every address
// the application hands out points there): the decoded path must name one without "." or ".."
// segments, and its real location, symbolic links resolved, must still lie in that folder. Anything
// else is answered by the server as not found.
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

    // The file a decoded request path names, when it is one that may be served.
    std::optional<std::filesystem::path> servedFile(std::string_view path) const;

    static std::string contentTypeForPath(const std::filesystem::path& path);

private:
    std::filesystem::path m_documents;
};
