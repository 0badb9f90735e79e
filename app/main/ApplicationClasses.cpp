/*
 * Registers the classes the application makes by name, one library per call, after the main bundle
 * has been switched to language-aware lookup.
 */
#include "app/main/ApplicationClasses.h"

#include "app/apm/ApmClasses.h"
#include "app/autotests/AutoTestClasses.h"
#include "app/baselib/BaselibClasses.h"
#include "app/core/CoreClasses.h"
#include "app/identity/IdentityClasses.h"
#include "app/manualtests/ManualTestClasses.h"
#include "app/qualitycheck/QualityCheckClasses.h"
#include "app/request/RequestClasses.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/shell/ShellClasses.h"
#include "app/station/StationClasses.h"
#include "app/telemetry/TelemetryClasses.h"

void registerApplicationClasses()
{
    // The main bundle looks texts up in the language chosen inside the application.
    ZQBundle::installLanguageBundle();

    // The order runs from the core library, through request, telemetry, the base libraries, the
    // shared UI and the test suites, to the shell last; each call covers one library's classes.
    registerCoreClasses();
    registerRequestClasses();
    registerTelemetryClasses();
    registerApmClasses();
    registerBaselibClasses();
    registerSharedUIClasses();
    registerStationClasses();
    registerQualityCheckClasses();
    registerAutoTestClasses();
    registerManualTestClasses();
    registerIdentityClasses();
    registerShellClasses();
}
