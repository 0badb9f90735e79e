/*
 * Simulates the phone's system identity and low-level queries: sysctl, device-info keys, registry,
 * gestalt answers, file-system stats and GL context creation. put and take are the single mapping
 * between its State and a profile, used by construction, store and overlay. Each query reads State
 * under its guard and returns a copy or nullopt.
 */
#include "host/device/HandsetSystem.h"

#include "host/device/HandsetFacility.h"

#include <algorithm>

namespace host::device {

HandsetSystem::HandsetSystem(const HandsetProfile& profile)
{
    m_state.with([&](State& s) { take(profile, s); });
}

// put and take must list the same fields. A field missing from either is lost on store or ignored
// by overlay.
void HandsetSystem::put(const State& s, HandsetProfile& p)
{
    p.identity = s.identity;
    p.deviceInfo = s.deviceInfo;
    p.physicalMemory = s.physicalMemory;
    p.fileSystems = s.fileSystems;
    p.sysctl = s.sysctl;
    p.registry = s.registry;
    p.gestalt = s.gestalt;
    p.graphics = s.graphics;
}

void HandsetSystem::take(const HandsetProfile& p, State& s)
{
    s.identity = p.identity;
    s.deviceInfo = p.deviceInfo;
    s.physicalMemory = p.physicalMemory;
    s.fileSystems = p.fileSystems;
    s.sysctl = p.sysctl;
    s.registry = p.registry;
    s.gestalt = p.gestalt;
    s.graphics = p.graphics;
}

void HandsetSystem::store(HandsetProfile& into) const
{
    m_state.with([&](const State& s) { put(s, into); });
}

ErrorOr<void> HandsetSystem::overlay(const nlohmann::json& patch) { return overlayPart(m_state, patch, put, take); }

Identity HandsetSystem::identity() const
{
    return m_state.with([](const State& s) { return s.identity; });
}

std::string HandsetSystem::modelIdentifier() const
{
    return m_state.with([](const State& s) { return s.identity.modelIdentifier; });
}

std::string HandsetSystem::systemVersion() const
{
    return m_state.with([](const State& s) { return s.identity.systemVersion; });
}

Idiom HandsetSystem::idiom() const
{
    return m_state.with([](const State& s) { return s.identity.idiom; });
}

std::uint64_t HandsetSystem::physicalMemory() const
{
    return m_state.with([](const State& s) { return s.physicalMemory; });
}

std::optional<std::string> HandsetSystem::sysctlString(std::string_view name) const
{
    return m_state.with([&](const State& s) -> std::optional<std::string> {
        // hw.machine always comes from the identity, ahead of any sysctl entry with that name. A
        // non-string entry gives nullopt.
        if (name == "hw.machine")
            return s.identity.modelIdentifier;
        auto it = s.sysctl.find(name);
        if (it == s.sysctl.end() || !it->second.is_string())
            return std::nullopt;
        return it->second.get<std::string>();
    });
}

std::optional<std::int64_t> HandsetSystem::sysctlInteger(std::string_view name) const
{
    return m_state.with([&](const State& s) -> std::optional<std::int64_t> {
        // hw.memsize always comes from physicalMemory. Floats and strings give nullopt.
        if (name == "hw.memsize")
            return static_cast<std::int64_t>(s.physicalMemory);
        auto it = s.sysctl.find(name);
        if (it == s.sysctl.end())
            return std::nullopt;
        if (it->second.is_number_integer())
            return it->second.get<std::int64_t>();
        if (it->second.is_number_unsigned())
            return static_cast<std::int64_t>(it->second.get<std::uint64_t>());
        return std::nullopt;
    });
}

std::optional<FileSystemStats> HandsetSystem::statfs(std::string_view path) const
{
    return m_state.with([&](const State& s) -> std::optional<FileSystemStats> {
        const FileSystemStats* best = nullptr;
        std::size_t bestLength = 0;
        for (const auto& [mount, stats] : s.fileSystems) {
            // Picks the longest mount that contains the path at a component boundary. With "/" and
            // "/private/var", "/private/var/mobile" maps to "/private/var" and "/private/varx"
            // maps to "/". A relative path matches nothing, and on equal lengths the first mount
            // wins.
            bool contains = mount == "/" ? path.starts_with("/")
                                         : (path == mount || (path.starts_with(mount) && path.size() > mount.size() &&
                                                              path[mount.size()] == '/'));
            if (contains && (best == nullptr || mount.size() > bestLength)) {
                best = &stats;
                bestLength = mount.size();
            }
        }
        if (!best)
            return std::nullopt;
        return *best;
    });
}

bool HandsetSystem::deviceRespondsToSelector(std::string_view selector) const
{
    return m_state.with([&](const State& s) {
        // Only these two selectors are answered. Any other is false.
        if (selector == "deviceInfoForKey:")
            return s.deviceInfo.respondsToPublicName;
        if (selector == "_deviceInfoForKey:")
            return s.deviceInfo.respondsToPrivateName;
        return false;
    });
}

std::optional<nlohmann::json> HandsetSystem::deviceInfoValue(std::string_view key) const
{
    return m_state.with([&](const State& s) -> std::optional<nlohmann::json> {
        // Values stay hidden unless one of the two selectors is answered.
        if (!s.deviceInfo.respondsToPublicName && !s.deviceInfo.respondsToPrivateName)
            return std::nullopt;
        auto it = s.deviceInfo.values.find(key);
        if (it == s.deviceInfo.values.end())
            return std::nullopt;
        return it->second;
    });
}

std::shared_ptr<const RegistryEntry> HandsetSystem::registryRoot() const
{
    return m_state.with([](const State& s) { return s.registry; });
}

bool HandsetSystem::gestaltLibraryAvailable() const
{
    // An absent gestalt means no library. A present but empty table means a library with no
    // answers.
    return m_state.with([](const State& s) { return s.gestalt.has_value(); });
}

std::optional<nlohmann::json> HandsetSystem::gestaltAnswer(std::string_view question) const
{
    return m_state.with([&](const State& s) -> std::optional<nlohmann::json> {
        if (!s.gestalt)
            return std::nullopt;
        auto it = s.gestalt->find(question);
        if (it == s.gestalt->end())
            return std::nullopt;
        return it->second;
    });
}

std::optional<GlContextInfo> HandsetSystem::createGlContext(int apiVersion) const
{
    return m_state.with([&](const State& s) -> std::optional<GlContextInfo> {
        if (!s.graphics)
            return std::nullopt;
        const auto& versions = s.graphics->apiVersions;
        // The profile lists the supported API versions: with {2, 3}, asking for 1 gives nullopt.
        if (std::find(versions.begin(), versions.end(), apiVersion) == versions.end())
            return std::nullopt;
        return GlContextInfo{apiVersion, s.graphics->renderer, s.graphics->vendor};
    });
}

} // namespace host::device
