/*
 * Reads the main bundle's identifier and short version string afresh on each call.
 */
#include "app/shell/ZQAppInfo.h"

#include "host/foundation/Bundle.h"

std::string ZQAppInfo::bundleID() { return host::Bundle::main().bundleIdentifier(); }

std::string ZQAppInfo::appVersion() { return host::Bundle::main().shortVersion(); }
