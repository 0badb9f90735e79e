/*
 * Builds a simulated root inside the container home that holds the profile's jailbreak
 * directories, files and symbolic links, and maps absolute phone paths into it. A rootMade flag in
 * the guarded state lets only the first simulatedRoot call write the traces; later calls return
 * the path at once. store and overlay move the traces to and from a profile.
 */
#include "host/device/HandsetJailbreak.h"

#include "host/device/HandsetFacility.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

namespace host::device {

std::filesystem::path HandsetJailbreak::simulatedRoot()
{
    auto root = AppEnvironment::current().container().home() / "SimulatedRoot";
    // The traces are written once, outside the lock: file work never holds up other readers.
    auto traces = m_state.with([](State& s) -> std::optional<Jailbreak> {
        // std::exchange sets the flag and reports whether it was already set, so concurrent
        // callers cannot both receive the traces.
        if (std::exchange(s.rootMade, true))
            return std::nullopt;
        return s.traces;
    });
    if (!traces)
        return root;
    // Filesystem errors land in ec and do not stop the loops; only a failed link is logged.
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // Joining an absolute path would replace root, so the leading slash is dropped first: /bin/x
    // becomes root/bin/x.
    auto inside = [&](const std::string& phonePath) { return root / std::filesystem::path(phonePath).relative_path(); };
    for (const auto& d : traces->directories)
        std::filesystem::create_directories(inside(d), ec);
    for (const auto& f : traces->files) {
        auto p = inside(f);
        std::filesystem::create_directories(p.parent_path(), ec);
        FileManager::writeAtomically(p, "");
    }
    for (const auto& [link, target] : traces->symlinks) {
        auto p = inside(link);
        std::filesystem::create_directories(p.parent_path(), ec);
        // Whatever already sits at the link's place is removed, because create_symlink fails on an
        // existing path.
        std::filesystem::remove_all(p, ec);
        // An absolute target is the phone's path, so it too points inside the root.
        auto to = !target.empty() && target[0] == '/' ? inside(target) : std::filesystem::path(target);
        std::filesystem::create_symlink(to, p, ec);
        if (ec)
            LOG_ERROR("simulated root: cannot make the link {}: {}", link, ec.message());
    }
    return root;
}

std::optional<std::filesystem::path> HandsetJailbreak::pathInSimulatedRoot(std::string_view phonePath)
{
    if (phonePath.empty() || phonePath.front() != '/')
        return std::nullopt;
    // Normalisation folds dot segments, so /var/../etc/x maps to root/etc/x.
    auto normal = std::filesystem::path(phonePath).lexically_normal();
    for (const auto& part : normal)
        if (part == "..")
            return std::nullopt;
    return simulatedRoot() / normal.relative_path();
}

bool HandsetJailbreak::forkAllowed() const
{
    return m_state.with([](const State& s) { return s.traces.forkAllowed; });
}

bool HandsetJailbreak::writableOutsideSandbox() const
{
    return m_state.with([](const State& s) { return s.traces.writableOutsideSandbox; });
}

void HandsetJailbreak::store(HandsetProfile& into) const
{
    into.jailbreak = m_state.with([](const State& s) { return s.traces; });
}

ErrorOr<void> HandsetJailbreak::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.jailbreak = s.traces; },
        [](const HandsetProfile& p, State& s) { s.traces = p.jailbreak; });
}

} // namespace host::device
