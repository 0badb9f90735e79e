#pragma once
// The one implementation of an abstract class that a library above installs for the libraries below
// it. Each seam is installed once at start-up, before the start-up sequence; the application checks
// then that every seam it knows has its implementation and refuses to start otherwise. Asking for a
// seam that nobody installed is a programming error and throws, so no call is ever skipped quietly;
// only the application's main library asks whether one is installed.
//
// Every seam, who declares it and who implements it (each implementing library keeps its
// implementations and its one installer in <Library>Seams.cpp; app/main/ApplicationSeams.cpp calls
// every installer and checks the list):
//   ZQUsageEvents            app/core/ZQUsageEvents.h                SensorManagerUsageEvents, app/telemetry/TelemetrySeams.cpp
//   VeltraRequestOverlays    app/request/VeltraRequestOverlays.h     SharedUIRequestOverlays, app/sharedui/SharedUISeams.cpp
//   VeltraRequestFingerprint app/request/VeltraRequestFingerprint.h  NuvraFingerprint, app/apm/ApmSeams.cpp
//   VeltraLogUploader        app/request/VeltraLogUploader.h         LogManagerUploader, app/telemetry/TelemetrySeams.cpp
//   ZQStationReports         app/station/ZQStationReports.h          TestReportStationReports, app/identity/IdentitySeams.cpp
//   ZQAuthManaging           app/station/ZQAuthManaging.h            ApplicationAuthManager, app/main/ApplicationSeams.cpp
//   AppStartupSteps          app/main/AppStartupSteps.h              ApplicationStartupSteps, app/main/ApplicationSeams.cpp
//
// An interface names itself for the messages: `static constexpr std::string_view kSeamName = "...";`.
// Implementations live per AppEnvironment, so a test's fresh environment starts with none.
#include "host/foundation/AppEnvironment.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class MissingSeamError : public std::logic_error {
public:
    explicit MissingSeamError(std::string_view seam)
        : std::logic_error("no implementation of " + std::string(seam) + " is installed")
    {
    }
};

template <class Interface>
class AppSeam {
public:
    // Installs impl in place of any earlier one; null removes it.
    static void install(std::shared_ptr<Interface> impl) { holder().impl = std::move(impl); }
    // For the application's start-up check (app/main) only.
    static bool installed() { return holder().impl != nullptr; }
    // The installed implementation; throws MissingSeamError when there is none.
    static Interface& current()
    {
        auto& impl = holder().impl;
        if (!impl)
            throw MissingSeamError(Interface::kSeamName);
        return *impl;
    }
    static std::shared_ptr<Interface> currentPtr() { return holder().impl; }
    static constexpr std::string_view name() { return Interface::kSeamName; }

private:
    struct Holder {
        std::shared_ptr<Interface> impl;
    };
    static Holder& holder() { return host::AppEnvironment::current().singleton<Holder>(); }
};
