#pragma once
// The log mask lives in the core (app/core/VeltraLogMask.h), so that the core's own log lines mask
// identities too; the requests and everything above them keep including it by this name.
#include "app/core/VeltraLogMask.h"
