/*
 * Keeps one floating debug badge per process. Show builds the badge window and puts two tap
 * recognisers on it: a triple tap hides and drops the badge, and a single tap opens the
 * engineering mode. The badge pointer is the only state and doubles as the shown flag.
 */
#include "app/shell/ZQDebugManager.h"

#include "app/sharedui/ZQEngineeringAccess.h"
#include "app/shell/ZQDebugViewController.h"
#include "app/shell/ZQDebugWindow.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/TapGestureRecognizer.h"

using namespace host::ui;

ZQDebugManager& ZQDebugManager::sharedManager() { return host::AppEnvironment::current().singleton<ZQDebugManager>(); }

void ZQDebugManager::show()
{
    // A badge that already exists means a second show adds no second window and no second pair of
    // recognisers.
    if (m_debugWindow)
        return;
    m_debugWindow = std::make_shared<ZQDebugWindow>();
    // Its own window above the alerts rather than a view of the key window's screens: replacing the
    // navigation stack (every restart does) leaves it where it is.
    m_debugWindow->setHidden(false);

    // The recognisers hold the manager weakly, so the badge it owns does not keep it alive through
    // them.
    std::weak_ptr<ZQDebugManager> weak = std::static_pointer_cast<ZQDebugManager>(shared_from_this());
    auto triple = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->hidden();
    });
    triple->setNumberOfTapsRequired(3);
    auto single = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->tapDw();
    });
    // A triple tap never opens the engineering mode.
    single->requireGestureRecognizerToFail(triple);
    m_debugWindow->addGestureRecognizer(single);
    m_debugWindow->addGestureRecognizer(triple);
}

void ZQDebugManager::hidden()
{
    if (!m_debugWindow)
        return;
    m_debugWindow->setHidden(true);
    // Dropping the pointer releases the window and both recognisers.
    m_debugWindow.reset();
}

void ZQDebugManager::tapDw()
{
    auto debug = std::dynamic_pointer_cast<ZQDebugViewController>(ZQEngineeringAccess::openEngineeringMode());
    // Null when no engineering screen was opened, so nothing is subscribed.
    if (!debug)
        return;
    std::weak_ptr<ZQDebugManager> weak = std::static_pointer_cast<ZQDebugManager>(shared_from_this());
    m_debugSubscription = debug->debugSignal().subscribe([weak](const std::monostate&) {
        auto self = weak.lock();
        // The badge may have been hidden before the signal arrives, so it is checked as well as
        // the manager.
        if (self && self->m_debugWindow)
            self->m_debugWindow->updateUI();
    });
}
