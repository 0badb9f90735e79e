#pragma once
// Every request the stub receives (control requests aside), in order of arrival: readable in
// process and, when a file is given, appended to it as one JSON object per line.
#include "host/net/HttpHeaders.h"
#include "host/net/Url.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace stub {

struct LoggedRequest {
    std::uint64_t sequence = 0;
    std::string method;
    std::string path;
    std::string query;
    host::net::QueryItems queryItems;
    host::net::HttpHeaders headers;
    std::string body;
    // Seconds since 1970, with milliseconds.
    double time = 0;
    std::string remoteAddress;
    // The fault that answered it ("" for none).
    std::string fault;

    nlohmann::json toJson() const;
};

class RequestLog {
public:
    RequestLog() = default;

    // Appends to file from now on (created when missing); an error when it cannot be opened.
    bool setFile(const std::filesystem::path& file);

    // Gives the entry its sequence number (from 1) and keeps it.
    std::uint64_t record(LoggedRequest entry);
    std::vector<LoggedRequest> entries() const;
    // Those of one path (and method, when given).
    std::vector<LoggedRequest> entries(const std::string& path, const std::string& method = {}) const;
    std::optional<LoggedRequest> last() const;
    std::size_t size() const;
    // Forgets the entries kept in memory (the file keeps its lines).
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedRequest> m_entries;
    std::uint64_t m_next = 1;
    std::ofstream m_file;
};

} // namespace stub
