#pragma once
// The start-up steps of logging, crash handling and usage analytics, in the order the application
// delegate runs them:
//   ZQCoreStartup::startCrashReporter();                 // after the settings store exists
//   installRequestMonitoring(state);                      // app/apm/ApmStartup.h
//   ZQCoreStartup::startLogging();                        // uploads a crashed run's log, then start
//   ZQCoreStartup::installCrashGuard();
//   ZQCoreStartup::startUsageAnalytics();
//   ZQCoreStartup::installUncaughtExceptionHandler();
// installLogServices() (any time before the first request) gives the request layer the log upload.
#include <functional>

class ZQCoreStartup {
public:
    // The crash reporter with the options of the server state; records of a crashed run are posted.
    static void startCrashReporter();
    // A crashed previous run: its log goes up as kind 3 ("crash") and start() follows the upload's
    // completion, whatever it says; otherwise start() at once. started runs after start().
    static void startLogging(std::function<void()> started = {});
    // The crash guard for every task of the run loops, its notification logged as
    // "呜呜，发生异常了 %@".
    static void installCrashGuard();
    // The analytics client (collection URL, no batching, super properties, the install event,
    // automatic tracking) and DataManager's usage-event sender.
    static void startUsageAnalytics();
    // The process's uncaught-exception handler.
    static void installUncaughtExceptionHandler();
    // The log manager's upload in VeltraRequestServices.
    static void installLogServices();
    // All of the above except the monitoring, in order.
    static void installAll(std::function<void()> loggingStarted = {});
};
