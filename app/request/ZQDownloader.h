#pragma once
// Fetches one URL into the caches directory and only logs the outcome (the station screens use it to
// check that a file they offer can really be fetched). The file keeps the name the response suggests
// (Content-Disposition's filename, else the URL's last path component), reduced to a plain file name;
// a file of that name already there is not replaced.
#include "host/foundation/Object.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZQDownloader : public host::Object {
public:
    static constexpr double kTimeoutSeconds = 5;
    // The station's files (photos, short videos, recordings) are larger than a server's answer.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

    // Starts the download and returns at once; nothing is reported to the caller.
    void download(const std::string& url);

    // The name the platform would suggest for a response, made safe as a single file name
    // ("download" when nothing usable is left).
    static std::string suggestedFilename(const std::string& url, std::optional<std::string_view> contentDisposition);
};
