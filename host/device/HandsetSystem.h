#pragma once
// Identity and system facts of the simulated phone: the model, the system, memory and file systems,
// sysctl values, the private device-information query, the hardware registry, the gestalt answers and
// the rendering contexts. They change only through profile changes.
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::device {

struct GlContextInfo {
    int apiVersion = 0;
    std::string renderer;
    std::string vendor;
};

class HandsetSystem {
public:
    explicit HandsetSystem(const HandsetProfile& profile);

    Identity identity() const;
    std::string modelIdentifier() const;
    std::string systemVersion() const;
    Idiom idiom() const;
    std::uint64_t physicalMemory() const;
    std::optional<std::string> sysctlString(std::string_view name) const;
    std::optional<std::int64_t> sysctlInteger(std::string_view name) const;
    std::optional<FileSystemStats> statfs(std::string_view path) const;
    bool deviceRespondsToSelector(std::string_view selector) const;
    std::optional<nlohmann::json> deviceInfoValue(std::string_view key) const;
    std::shared_ptr<const RegistryEntry> registryRoot() const;
    bool gestaltLibraryAvailable() const;
    std::optional<nlohmann::json> gestaltAnswer(std::string_view question) const;
    std::optional<GlContextInfo> createGlContext(int apiVersion) const;

    // The facility's part of the profile: copied out, and changed by a fragment of the profile format.
    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Identity identity;
        DeviceInformation deviceInfo;
        std::uint64_t physicalMemory = 0;
        std::map<std::string, FileSystemStats, std::less<>> fileSystems;
        std::map<std::string, nlohmann::json, std::less<>> sysctl;
        std::shared_ptr<const RegistryEntry> registry;
        std::optional<std::map<std::string, nlohmann::json, std::less<>>> gestalt;
        std::optional<GraphicsInfo> graphics;
    };
    static void put(const State& state, HandsetProfile& profile);
    static void take(const HandsetProfile& profile, State& state);

    Guarded<State> m_state;
};

} // namespace host::device
