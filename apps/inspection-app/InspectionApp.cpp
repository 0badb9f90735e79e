// The application on the simulated handset, as a user of this project runs it (inspection-app's
// main is a call of runInspectionApp).
//
//   inspection-app [--profile FILE] [--scenario FILE] [--home DIR] [--server URL]
//                  [--operator auto|none|FILE] [--screens DIR] [--clock real|fast]
//                  [--until home|report|certify|forever] [--timeout SECONDS] [--ephemeral-station-ports]
//                  [--listen ADDRESS] [--verbose] [--debug-window]
//
// Without --server the business's servers are the stub, started in this process on a loopback port
// with its shipped fixtures. The application launches (start-up sequence, start screen, start-up
// chain, home screen); the operator starts the quality check and answers the screens; one line per
// item tells its result; the report number ends the run, with its QR code drawn here and the report
// screen's picture saved. The application's log goes to its file (its path is printed); --verbose
// shows it on the terminal too.
//
// Exit status: 0 when the run reached what --until asks (a report by default), 2 for bad arguments,
// 3 when the quality-check screen is not part of this build, 4 when the time ran out (--timeout, in
// wall time), the operator's actions kept changing nothing or the operator cannot do what the script
// asks, 5 when the start-up stopped on a screen the operator cannot resolve, 128 + the signal's number
// when SIGINT or SIGTERM ended the run.
//
// The station servers (the socket server and the file server) listen on 127.0.0.1, where they stand
// for the simulated phone. --listen puts them on one of this machine's interfaces instead, for a
// station on the local network: stations are then let in from that interface's subnet, and the
// file addresses handed to them point there.
#include "InspectionApp.h"
#include "Operator.h"
#include "Progress.h"
#include "app/shell/ZQDebugManager.h"
#include "host/foundation/ProcessExit.h"

#include "BusinessRoutes.h"
#include "StubServer.h"

#include "app/autotests/CellularTestService.h"
#include "app/core/Util.h"
#include "app/main/AppDelegate.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/qualitycheck/ZQQualityCheckViewModel.h"
#include "app/request/VeltraServerConfig.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/device/Handset.h"
#include "host/device/ScenarioPlayer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/net/NetworkInterfaces.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/Screen.h"

#include <spdlog/sinks/null_sink.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// How long the run may take to end after a signal asked it to, before the process ends at once.
constexpr unsigned kStopGraceSeconds = 10;

struct Options {
    std::filesystem::path home;
    std::filesystem::path profile;
    std::filesystem::path scenario;
    std::filesystem::path screens;
    std::string server;
    std::string clock = "real";
    std::string operatorArg = "auto";
    std::string until = "report";
    double timeout = 900; // wall-clock seconds
    bool ephemeralStationPorts = false;
    std::string listen = ServerSocketManager::kDefaultListenAddress;
    bool verbose = false;
    bool debugWindow = false;
};

void usage(std::ostream& err)
{
    err << "usage: inspection-app [--profile FILE] [--scenario FILE] [--home DIR] [--server URL]\n"
                 "                      [--operator auto|none|FILE] [--screens DIR] [--clock real|fast]\n"
                 "                      [--until home|report|certify|forever] [--timeout SECONDS] [--ephemeral-station-ports]\n"
                 "                      [--listen ADDRESS] [--verbose] [--debug-window]\n"
                 "--timeout is wall time (default 900 s); --verbose shows the application's log here too.\n";
}

bool parse(int argc, char** argv, Options& options, std::ostream& err)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--ephemeral-station-ports") {
            options.ephemeralStationPorts = true;
            continue;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "--debug-window") {
            options.debugWindow = true;
            continue;
        }
        if (arg == "-h" || arg == "--help")
            return false;
        if (arg.rfind("--", 0) != 0 || !(v = next())) {
            err << "unknown option or missing value: " << arg << "\n";
            return false;
        }
        if (arg == "--home")
            options.home = v;
        else if (arg == "--profile")
            options.profile = v;
        else if (arg == "--scenario")
            options.scenario = v;
        else if (arg == "--screens")
            options.screens = v;
        else if (arg == "--server")
            options.server = v;
        else if (arg == "--operator")
            options.operatorArg = v;
        else if (arg == "--listen") {
            // One interface of this machine: the stations' subnet and the files' address come from it.
            options.listen = v;
            if (options.listen != ServerSocketManager::kDefaultListenAddress && !host::net::interfaceForAddress(options.listen)) {
                err << "--listen " << options.listen << ": not the IPv4 address of an interface of this machine\n";
                return false;
            }
        }
        else if (arg == "--clock" && (std::strcmp(v, "real") == 0 || std::strcmp(v, "fast") == 0))
            options.clock = v;
        else if (arg == "--until" && (std::strcmp(v, "home") == 0 || std::strcmp(v, "report") == 0
                                      || std::strcmp(v, "certify") == 0 || std::strcmp(v, "forever") == 0))
            options.until = v;
        else if (arg == "--timeout") {
            char* end = nullptr;
            options.timeout = std::strtod(v, &end);
            if (*end != '\0' || options.timeout <= 0)
                return false;
        } else {
            err << "bad option: " << arg << " " << v << "\n";
            return false;
        }
    }
    return true;
}

} // namespace

int inspection::runInspectionApp(int argc, char** argv, std::ostream& out, std::ostream& err, RunStats* stats)
{
    Options options;
    if (!parse(argc, argv, options, err)) {
        usage(err);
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
    // The terminal is for the person running this: the progress lines, the report and errors. The
    // log goes to its file; the application's log manager keeps the console it finds installed, so
    // a console that drops every line stands in for the terminal unless --verbose asks for it.
    if (!options.verbose) {
        host::Logger::current().installConsoleSink(std::make_shared<spdlog::sinks::null_sink_mt>());
        host::Logger::current().setConsoleLevel(host::LogLevel::Error);
    }

    auto& bundle = host::Bundle::main();
    out << "inspection-app " << bundle.shortVersion() << " (" << bundle.buildVersion() << ") "
              << bundle.bundleIdentifier() << "\n";
    out << "home: " << env.container().home().string() << "\n";

    if (!options.profile.empty()) {
        auto installed = host::device::Handset::installProfile(options.profile);
        if (!installed.ok()) {
            err << "cannot load the profile: " << installed.error().reason << "\n";
            return 2;
        }
    }
    auto& handset = host::device::Handset::current();
    host::ui::HandsetScreenProvider::install();
    auto identity = handset.identity();
    out << "handset: " << identity.marketingName << " (" << Util::platformIdentifierString() << "), "
              << identity.systemName << " " << identity.systemVersion << ", screen " << host::ui::Screen::main().width()
              << "x" << host::ui::Screen::main().height() << " pt @" << host::ui::Screen::main().scale() << "x\n";

    std::string operatorError;
    auto person = inspection::Operator::fromArgument(options.operatorArg, operatorError);
    if (!person) {
        err << operatorError << "\n";
        return 2;
    }
    // What the person can read off the phone (its settings' About page): the IMEI, and the serial number.
    person->setIdentity(identity.imei.value_or(""), identity.serialNumber.value_or(""));

    std::optional<host::device::ScenarioPlayer> scenario;
    if (!options.scenario.empty()) {
        auto loaded = host::device::ScenarioPlayer::load(options.scenario);
        if (!loaded.ok()) {
            err << "cannot load the scenario: " << loaded.error().reason << "\n";
            return 2;
        }
        scenario.emplace(std::move(loaded.value()));
        scenario->play();
        out << "scenario: " << scenario->steps().size() << " steps\n";
    }

    // The business's servers: given, or the stub in this process.
    std::unique_ptr<stub::StubServer> localStub;
    std::string serverUrl = options.server;
    if (serverUrl.empty()) {
        if (const char* fromEnv = std::getenv("INSPECTION_SERVER_URL"); fromEnv && *fromEnv)
            serverUrl = fromEnv;
    }
    if (serverUrl.empty()) {
        localStub = std::make_unique<stub::StubServer>();
        stub::installBusinessRoutes(*localStub);
        auto port = localStub->start();
        if (!port.ok()) {
            err << "cannot start the server stub: " << port.error().reason << "\n";
            return 2;
        }
        serverUrl = localStub->url();
        out << "business servers: the stub in this process, " << serverUrl << "\n";
    } else {
        out << "business servers: " << serverUrl << "\n";
    }
    person->setServerURL(serverUrl);
    if (!VeltraServerConfig::sharedInstance().setServerURLOverride(serverUrl)) {
        err << "not a usable server URL: " << serverUrl << "\n";
        return 2;
    }
    // The public sites the cellular item falls back on are pages of the same server.
    {
        std::string base = serverUrl;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        auto& bundle = host::Bundle::main();
        bundle.overrideSetting(kCellularSearchSiteURLSetting, base + "/public-site/search/");
        bundle.overrideSetting(kCellularShopSiteURLSetting, base + "/public-site/shop/");
    }

    registerApplicationClasses();
    try {
        installApplicationSeams();
    } catch (const std::logic_error& e) {
        err << e.what() << "\n";
        return 1;
    }
    // This build does not have every test yet: the run goes on past the missing ones, which are
    // listed as such and left out of the report.
    ZQQualityCheckViewModel::setLeavesOutUnbuiltItems(true);
    ServerSocketManager::sharedInstance().setListenAddress(options.listen);
    ZQRoboticServer::sharedServer().setListenAddress(options.listen);
    if (options.ephemeralStationPorts) {
        ServerSocketManager::sharedInstance().setUsesEphemeralPort(true);
        ZQRoboticServer::sharedServer().setUsesEphemeralPort(true);
    }

    const bool firstLaunch = !host::UserDefaults::standard().hasKey("rootJsonStr");
    out << (firstLaunch ? "first launch on this home\n" : "launch on a used home: stored state kept\n");

    auto app = std::make_shared<AppDelegate>();
    app->launch();
    out << "log file: " << host::Logger::current().currentLogFilePath().string() << "\n";
    if (AppDelegate::hasTarvoEntry() && ServerSocketManager::sharedInstance().getServerSocketState() == ServerSocketManager::kStateBound)
        out << "station socket server: port " << ServerSocketManager::sharedInstance().port() << "\n";

    inspection::Progress::Settings settings;
    settings.until = options.until;
    settings.screensDir = options.screens;
    settings.reportPicture = options.screens.empty() ? env.container().home() / "report.png" : options.screens / "report.png";
    settings.realTimeLimit = std::chrono::duration<double>(options.timeout);
    inspection::Progress progress(settings, *person, out);
    // A screen that ends the application (the model picker's back button) ends the run with its status.
    host::ProcessExit::setHandler([&progress](int code) { progress.applicationEnded(code); });
    if (options.debugWindow) {
        // No flow shows the floating debug badge: it is shown here, over every screen of the run.
        ZQDebugManager::sharedManager().show();
        out << "debug window: shown\n";
    }
    // SIGTERM, and SIGINT unless the shell that started us in the background ignores it for us, end the
    // run as any end does (the summary, the servers stopped); a second signal, or an end that takes
    // longer than kStopGraceSeconds, ends the process at once.
    struct sigaction stop {};
    stop.sa_handler = [](int signal) {
        inspection::Progress::requestStop(signal);
        ::alarm(kStopGraceSeconds);
    };
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESETHAND;
    struct sigaction interrupt {}, terminate {};
    ::sigaction(SIGINT, nullptr, &interrupt);
    if (interrupt.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, &terminate);
    int status = progress.run(env.mainLoop());
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &terminate, nullptr);
    host::ProcessExit::setHandler({});
    if (stats)
        stats->itemCpuSeconds = progress.itemCpuSeconds();

    host::Logger::current().flush();
    app.reset();
    if (localStub)
        localStub->stop();
    // The environment's singletons log their last lines as it goes, with no file left to take them.
    if (!options.verbose)
        host::Logger::current().removeConsoleSink();
    // The environment goes when main returns, still installed: until its singletons have stopped,
    // their threads reach it (a reply to the file server's self-check still on its way, say).
    return status;
}
