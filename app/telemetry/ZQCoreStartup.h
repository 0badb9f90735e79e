#pragma once
// The start-up steps of logging, crash handling and usage analytics, in the order the application
// delegate runs them:
//   ZQCoreStartup::startCrashReporter();                 // after the settings store exists
//   installRequestMonitoring(state);                      // app/apm/ApmStartup.h
//   ZQCoreStartup::startLogging();                        // uploads a crashed run's log, then start
//   (the crash guard: ZQCrashGuard::makeAllEffective, app/telemetry/ZQCrashGuard.h)
//   ZQCoreStartup::startUsageAnalytics();
//   installUncaughtExceptionHandler();                    // app/telemetry/ZQUncaughtExceptionHandler.h
// installLogServices() (once, before the first request) installs the request layer's log upload and
// the inspection record's usage events.
#include <functional>

class ZQCoreStartup {
public:
    // The crash reporter with the options of the server state; records of a crashed run are posted.
    static void startCrashReporter();
    // A crashed previous run: its log goes up as kind 3 ("crash") and start() follows the upload's
    // completion, whatever it says; otherwise start() at once. started runs after start().
    static void startLogging(std::function<void()> started = {});
    // The analytics client (collection URL, no batching, super properties, the install event,
    // automatic tracking).
    static void startUsageAnalytics();
    // Installs the log manager as the request layer's VeltraLogUploader and the analytics wrapper as
    // the inspection record's ZQUsageEvents.
    static void installLogServices();
};
