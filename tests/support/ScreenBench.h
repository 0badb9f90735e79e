#pragma once
// The screen bench the view suites share: the main screen's size, a window showing a root screen, and
// time on the current environment's main loop. Tests run on a ManualClock, so time passes only where a
// test says how much; each helper's name says what it waits for and for how long. Every time helper
// ends by laying the windows out, as the application's layout pass would on its next turn.
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Application.h"
#include "host/ui/Screen.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace testsupport {

// The main screen: width x height points at scale, the status bar (also the top safe-area inset) on top.
inline void useScreen(double width, double height, double scale = 2, double statusBar = 20,
                      host::ui::UserInterfaceIdiom idiom = host::ui::UserInterfaceIdiom::Phone)
{
    host::ui::ScreenMetrics metrics;
    metrics.size = {width, height};
    metrics.scale = scale;
    metrics.idiom = idiom;
    metrics.statusBarHeight = statusBar;
    metrics.safeAreaInsets = {statusBar, 0, 0, 0};
    host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
}

// A new key, visible window showing root (laid out on the loop's next turn, or by layoutIfNeeded()).
inline std::shared_ptr<host::ui::Window> showInWindow(std::shared_ptr<host::ui::ViewController> root)
{
    auto window = host::ui::Window::create();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
}

namespace bench_detail {
inline host::RunLoop& mainLoop() { return host::AppEnvironment::current().mainLoop(); }
inline void layOutWindows()
{
    if (auto* app = host::ui::Application::existing())
        app->layoutAllWindows();
}
} // namespace bench_detail

// Runs what is due now, turn after turn; the clock stays.
inline void runUntilIdle()
{
    bench_detail::mainLoop().runUntilIdle();
    bench_detail::layOutWindows();
}

// Moves the clock on by seconds at once, every timer running at its own due instant.
inline void advanceBy(double seconds)
{
    bench_detail::mainLoop().advance(host::Seconds(seconds));
    bench_detail::layOutWindows();
}

// Moves the clock on by seconds in steps of about step seconds, then runs what is due, so that work
// other threads hand over between steps (and every delayed step and animation) runs in order.
inline void advanceInSteps(double seconds, double step = 0.05)
{
    const int steps = std::max(1, static_cast<int>(seconds / step));
    for (int i = 0; i < steps; ++i)
        bench_detail::mainLoop().advance(host::Seconds(seconds / steps));
    runUntilIdle();
}

// Runs until pred() holds or limit seconds (clock time) have passed; work of other threads (network
// replies, global queues) is waited for in real time. True when pred() held.
inline bool runUntil(const std::function<bool()>& pred, double limit)
{
    const bool held = bench_detail::mainLoop().runUntil(pred, host::Seconds(limit));
    bench_detail::layOutWindows();
    return held;
}

// Runs the loop for seconds of clock time, waiting in real time for what other threads hand over.
inline void runFor(double seconds)
{
    runUntil([] { return false; }, seconds);
}

} // namespace testsupport
