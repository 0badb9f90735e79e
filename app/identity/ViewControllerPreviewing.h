#pragma once
// The previewing context lives with the view layer now (host/ui/Previewing.h); the report screen keeps
// its name for it.
#include "host/ui/Previewing.h"

using ViewControllerPreviewing = host::ui::ViewControllerPreviewing;
