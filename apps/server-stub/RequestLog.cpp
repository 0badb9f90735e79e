/*
 * Keeps the request log. record numbers each entry and writes its JSON line to the optional file,
 * all under one mutex, before keeping the entry in memory. The readers return copies taken under
 * the same mutex. LoggedRequest::toJson gives the shape used both for file lines and for the
 * control API.
 */
#include "RequestLog.h"

#include <nlohmann/json.hpp>

namespace stub {

nlohmann::json LoggedRequest::toJson() const
{
    // Used for the return below: dumping with this handler writes invalid UTF-8 as U+FFFD instead
    // of throwing, and parsing that text back gives a value that can be dumped again.
    auto replace = nlohmann::json::error_handler_t::replace;
    nlohmann::json headerObject = nlohmann::json::object();
    for (const auto& [name, value] : headers) {
        // operator[] creates a null slot for a new name, so two values a and b of one field end as
        // ["a","b"], and a third is appended.
        auto& slot = headerObject[name];
        // Repeated fields become an array of their values.
        if (slot.is_null())
            slot = value;
        else if (slot.is_array())
            slot.push_back(value);
        else
            slot = nlohmann::json::array({slot, value});
    }
    nlohmann::json queryObject = nlohmann::json::array();
    for (const auto& [k, v] : queryItems)
        queryObject.push_back({k, v});
    nlohmann::json out{
        {"seq", sequence},
        {"time", time},
        {"method", method},
        {"path", path},
        {"query", query},
        {"queryItems", queryObject},
        {"headers", headerObject},
        {"body", body},
        {"remoteAddress", remoteAddress},
        {"fault", fault},
    };
    // A body that is not UTF-8 must not stop the line from being written.
    return nlohmann::json::parse(out.dump(-1, ' ', false, replace));
}

bool RequestLog::setFile(const std::filesystem::path& file)
{
    std::lock_guard lock(m_mutex);
    // Closing first lets a second call switch files. Append mode keeps earlier lines, and binary
    // mode stops newline translation so each entry stays one '\n'-ended line.
    if (m_file.is_open())
        m_file.close();
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    m_file.open(file, std::ios::app | std::ios::binary);
    return m_file.is_open();
}

std::uint64_t RequestLog::record(LoggedRequest entry)
{
    std::lock_guard lock(m_mutex);
    // clear never resets the counter, so numbers stay unique across clears. The line is flushed
    // before the entry is kept, so the file can be read while the stub runs.
    entry.sequence = m_next++;
    if (m_file.is_open()) {
        m_file << entry.toJson().dump() << '\n';
        m_file.flush();
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().sequence;
}

std::vector<LoggedRequest> RequestLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<LoggedRequest> RequestLog::entries(const std::string& path, const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    std::vector<LoggedRequest> out;
    for (const auto& entry : m_entries)
        if (entry.path == path && (method.empty() || entry.method == method))
            out.push_back(entry);
    return out;
}

std::optional<LoggedRequest> RequestLog::last() const
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return std::nullopt;
    return m_entries.back();
}

std::size_t RequestLog::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace stub
