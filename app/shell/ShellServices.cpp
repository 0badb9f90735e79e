/*
 * Hands out the ShellServices singleton of the current application environment.
 */
#include "app/shell/ShellServices.h"

#include "host/foundation/AppEnvironment.h"

ShellServices& ShellServices::current() { return host::AppEnvironment::current().singleton<ShellServices>(); }
