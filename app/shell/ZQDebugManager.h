#pragma once
// The floating debug badge's keeper, one per process: shows and hides the badge and opens the
// engineering mode when it is tapped. No flow shows the badge; the main job's --debug-window does.
#include "host/foundation/Object.h"
#include "host/foundation/Signal.h"

#include <memory>

class ZQDebugWindow;

namespace host::ui {
class TapGestureRecognizer;
}

class ZQDebugManager : public host::Object {
public:
    static ZQDebugManager& sharedManager();

    // Shows the badge over the screens (nothing when it is shown already).
    void show();
    // Hides the badge and drops it; a later show builds a new one.
    void hidden();
    // Opens the engineering mode over the top-most screen (nothing when one is on top already) and
    // recolours the badge after each switch confirmed there.
    void tapDw();

    const std::shared_ptr<ZQDebugWindow>& debugWindow() const { return m_debugWindow; }

private:
    std::shared_ptr<ZQDebugWindow> m_debugWindow;
    host::Disposable m_debugSubscription;
};
