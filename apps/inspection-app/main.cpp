// The application on the simulated handset, as a user of this project runs it.
//
//   inspection-app [--profile FILE] [--scenario FILE] [--server URL] [--home DIR] [--clock real|fast]
//
// For now it runs the start-up steps that exist (settings store, logging) and reports what it did;
// the whole inspection grows here as the application's pieces land.
#include "app/core/Util.h"
#include "app/core/request/VeltraServerConfig.h"
#include "host/device/Handset.h"
#include "host/device/ScenarioPlayer.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/Screen.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/RollingFileSink.h"
#include "host/foundation/UserDefaults.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct Options {
    std::filesystem::path home;
    std::filesystem::path profile;
    std::filesystem::path scenario;
    std::string server;
    std::string clock = "real";
};

void usage()
{
    std::cerr << "usage: inspection-app [--profile FILE] [--scenario FILE] [--server URL] [--home DIR] [--clock real|fast]\n";
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--home") {
            const char* v = next();
            if (!v)
                return false;
            options.home = v;
        } else if (arg == "--profile" || arg == "--scenario") {
            const char* v = next();
            if (!v)
                return false;
            (arg == "--profile" ? options.profile : options.scenario) = v;
        } else if (arg == "--server") {
            const char* v = next();
            if (!v)
                return false;
            options.server = v;
        } else if (arg == "--clock") {
            const char* v = next();
            if (!v || (std::strcmp(v, "real") != 0 && std::strcmp(v, "fast") != 0))
                return false;
            options.clock = v;
        } else if (arg == "-h" || arg == "--help") {
            return false;
        } else {
            std::cerr << "unknown option " << arg << "\n";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    if (options.home.empty())
        options.home = std::filesystem::current_path() / "inspection-home";

    host::AppEnvironment::Options envOptions;
    envOptions.home = options.home;
    if (options.clock == "fast")
        envOptions.clock = std::make_shared<host::ManualClock>();
    host::AppEnvironment env(envOptions);
    host::AppEnvironment::install(&env);
    env.mainLoop().bindToCurrentThread();
    env.mainLoop().setFastMode(options.clock == "fast");

    auto& bundle = host::Bundle::main();
    std::cout << "inspection-app " << bundle.shortVersion() << " (" << bundle.buildVersion() << ") "
              << bundle.bundleIdentifier() << "\n";
    std::cout << "home: " << env.container().home().string() << "\n";

    if (!options.profile.empty()) {
        auto installed = host::device::Handset::installProfile(options.profile);
        if (!installed.ok()) {
            std::cerr << "cannot load the profile: " << installed.error().reason << "\n";
            return 2;
        }
    }
    auto& handset = host::device::Handset::current();
    host::ui::HandsetScreenProvider::install();
    auto identity = handset.identity();
    std::cout << "handset: " << identity.marketingName << " (" << Util::platformIdentifierString() << "), "
              << identity.systemName << " " << identity.systemVersion << ", screen " << host::ui::Screen::main().width()
              << "x" << host::ui::Screen::main().height() << " pt @" << host::ui::Screen::main().scale() << "x\n";

    std::optional<host::device::ScenarioPlayer> scenario;
    if (!options.scenario.empty()) {
        auto loaded = host::device::ScenarioPlayer::load(options.scenario);
        if (!loaded.ok()) {
            std::cerr << "cannot load the scenario: " << loaded.error().reason << "\n";
            return 2;
        }
        scenario.emplace(std::move(loaded.value()));
        scenario->play();
        std::cout << "scenario: " << scenario->steps().size() << " steps\n";
    }

    if (!options.server.empty()) {
        if (!VeltraServerConfig::sharedInstance().setServerURLOverride(options.server)) {
            std::cerr << "not a usable server URL: " << options.server << "\n";
            return 2;
        }
        std::cout << "business servers: " << options.server << "\n";
    }

    bool firstLaunch = Util::createSettingsStoreIfAbsent();
    std::cout << (firstLaunch ? "settings store: created (first launch)\n" : "settings store: present\n");

    auto& logger = host::Logger::current();
    logger.installFileSink(bundle.bundleIdentifier());
    LOG_INFO("【Dorvane】iOS App Started Log \nversion:{} ", bundle.shortVersion());
    std::cout << "log file: " << logger.currentLogFilePath().string() << "\n";

    auto launches = Util::deIntValueForKey("demo_launch_count") + 1;
    Util::enSaveForKeyWithIntValue("demo_launch_count", launches);
    std::cout << "launch number " << Util::deIntValueForKey("demo_launch_count") << " on this home\n";

    env.mainLoop().runUntilIdle();
    logger.flush();
    host::AppEnvironment::install(nullptr);
    return 0;
}
