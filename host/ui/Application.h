#pragma once
// The application object of the view layer (one per AppEnvironment): its windows and the key window,
// the status bar, the idle timer, touch delivery, the layout pass that runs after each turn of the main
// run loop, the one screen transition that may be under way, and the opening of URLs (the simulated
// handset installs what happens then).
#include "host/graphics/Geometry.h"
#include "host/ui/TouchDispatcher.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class ApplicationDelegate;
class Responder;
class ViewController;
class Window;

class Application {
public:
    Application();
    ~Application();

    // The application of the current AppEnvironment.
    static Application& shared();
    // The application when an environment is installed (made on first use).
    static Application* sharedIfExists();
    // The application of the installed environment only if it has been made already (never makes one:
    // for destructors that run while an environment shuts down).
    static Application* existing();

    // --- delegate ---
    // Installed once at start-up; held weakly.
    void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate.lock(); }

    // --- windows ---
    // Windows that have been shown and are still alive, in the order they were first shown.
    std::vector<std::shared_ptr<Window>> windows() const;
    // Visible windows from back to front (by level, then the order they came forward).
    std::vector<std::shared_ptr<Window>> visibleWindowsInZOrder() const;
    Window* keyWindow() const;
    std::shared_ptr<Window> keyWindowPtr() const;
    // The topmost visible window under a screen point that takes touches there.
    std::shared_ptr<Window> windowAt(Point screenPoint) const;

    // The top-most screen from the root of the application's first window (the application's rule for
    // where alerts go).
    ViewController* currentViewController() const;
    static ViewController* topViewController(ViewController* from);

    // --- status bar and system ---
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    // Zero height while hidden (by the application or by the top screen's preference).
    Rect statusBarFrame() const;
    // The idle timer is the phone's: the flag lives in the handset, so the screen dims again as soon as
    // the application turns it back on.
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);

    // --- URLs ---
    using URLOpener = std::function<bool(const std::string& url)>;
    void setURLOpener(URLOpener opener) { m_urlOpener = std::move(opener); }
    void setURLChecker(std::function<bool(const std::string& url)> checker) { m_urlChecker = std::move(checker); }
    bool canOpenURL(const std::string& url) const;
    // Records the URL and hands it to the installed opener; the completion gets its answer on the next turn.
    void openURL(const std::string& url, std::function<void(bool)> completion = {});
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    // --- touches ---
    TouchDispatcher& touchDispatcher() { return m_dispatcher; }
    // Touches at screen points, each delivered to the window under the finger when it went down.
    void sendTouches(const std::vector<TouchInput>& touches);

    // --- keyboard ---
    // The on-screen keyboard shows while a text input is first responder; its frame is in screen points.
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    Rect keyboardFrame() const;
    // Text inputs report focus changes here; posts the platform's keyboard notifications.
    void textInputFocusChanged();

    // --- focus ---
    static Responder* currentFirstResponder();
    static void setCurrentFirstResponder(Responder* responder);

    // --- layout and transitions ---
    static void scheduleLayoutPass();
    void layoutAllWindows();
    // Runs finish after duration seconds (at once for 0); one that is under way is finished first.
    void runTransition(double duration, std::function<void()> finish);
    void finishPendingTransition();
    bool isTransitionPending() const { return static_cast<bool>(m_pendingFinish); }

private:
    friend class Window;
    void registerWindow(const std::shared_ptr<Window>& window);
    void windowHidden(Window* window);
    void setKeyWindow(Window* window);
    std::uint64_t nextOrderStamp() { return ++m_orderCounter; }
    void prune() const;

    std::weak_ptr<ApplicationDelegate> m_delegate;
    mutable std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    std::uint64_t m_orderCounter = 0;
    bool m_statusBarHidden = false;
    URLOpener m_urlOpener;
    std::function<bool(const std::string&)> m_urlChecker;
    std::vector<std::string> m_openedURLs;
    TouchDispatcher m_dispatcher;
    bool m_layoutScheduled = false;
    bool m_keyboardVisible = false;
    std::function<void()> m_pendingFinish;
    std::uint64_t m_pendingTask = 0;
    std::map<int, std::weak_ptr<Window>> m_touchWindows;
    const void* m_environment = nullptr;
};

} // namespace host::ui
