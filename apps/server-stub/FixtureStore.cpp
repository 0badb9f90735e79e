/*
 * Serves named JSON fixtures, answering from in-memory overrides first and otherwise from
 * "<name>.json" in the directory, which is read and parsed on every call. Every public entry that
 * takes a name checks it with isValidName first, and one mutex guards the override map while file
 * reads happen outside it.
 */
#include "FixtureStore.h"

#include <fstream>
#include <sstream>

namespace stub {

FixtureStore::FixtureStore(std::filesystem::path directory) : m_directory(std::move(directory)) {}

bool FixtureStore::isValidName(const std::string& name)
{
    // An empty name, one over 200 characters, or one starting with "/" or "." is refused before
    // any character is examined, so ".hidden" or "/etc/x" never reach the file system.
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.front() == '.')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.' || c == '/';
        if (!ok)
            return false;
    }
    // After the character check, a name fails if it holds ".." anywhere ("a/../b" and even "a..b")
    // or "//". So "gateway/products" passes, while an empty path segment can never occur.
    return name.find("..") == std::string::npos && name.find("//") == std::string::npos;
}

host::ErrorOr<nlohmann::json> FixtureStore::load(const std::string& name) const
{
    if (!isValidName(name))
        return host::Error{400, "invalid fixture name: " + name};
    {
        std::lock_guard lock(m_mutex);
        // The lock only covers the map lookup and is released before the file is opened. A set
        // override is returned even when no file of that name exists.
        if (auto it = m_overrides.find(name); it != m_overrides.end())
            return it->second;
    }
    auto path = m_directory / (name + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return host::Error{404, "no fixture " + name + " in " + m_directory.string()};
    std::stringstream text;
    text << in.rdbuf();
    // Parsing runs with exceptions off, so malformed text comes back as a discarded value and is
    // reported as a 500 instead of throwing.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded())
        return host::Error{500, "fixture " + name + " is not JSON"};
    return parsed;
}

host::ErrorOr<void> FixtureStore::set(const std::string& name, nlohmann::json value)
{
    if (!isValidName(name))
        return host::Error{400, "invalid fixture name: " + name};
    std::lock_guard lock(m_mutex);
    // Replaces any earlier override of the same name and writes nothing to disk.
    m_overrides[name] = std::move(value);
    return {};
}

void FixtureStore::removeOverride(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_overrides.erase(name);
}

void FixtureStore::clearOverrides()
{
    std::lock_guard lock(m_mutex);
    m_overrides.clear();
}

} // namespace stub

namespace stub {

bool FixtureStore::isOverridden(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return m_overrides.count(name) != 0;
}

} // namespace stub
