/*
 * Keeps the UI state for one environment: windows, key window, keyboard, status bar, opened URLs
 * and pending transitions. Windows are held weakly in registration order and pruned on each query,
 * and visible ones are sorted by level, then order stamp, for hit testing. A Began touch binds its
 * id to a window until the touch ends. Layout passes and transition finishes are posted to the
 * main run loop and find the instance again through existing(), so they do nothing once it is
 * gone.
 */
#include "host/ui/Application.h"

#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TabBarController.h"
#include "host/ui/Window.h"

#include <algorithm>

namespace host::ui {

namespace {
// A plain global, so it is shared by all instances and environments.
Responder* t_firstResponder = nullptr;
// Lets deferred callbacks find an environment's Application without creating one.
std::map<const void*, Application*> s_instances; // by environment; main thread only
} // namespace

Application::Application() : m_environment(host::AppEnvironment::currentOrNull())
{
    // A later instance for the same environment replaces the earlier entry.
    s_instances[m_environment] = this;
}

Application::~Application()
{
    auto it = s_instances.find(m_environment);
    // Only its own entry is erased, so destroying a replaced instance leaves the newer
    // registration in place.
    if (it != s_instances.end() && it->second == this)
        s_instances.erase(it);
    // The cancelled transition's finish is dropped without being called.
    if (m_pendingTask)
        if (auto* env = host::AppEnvironment::currentOrNull())
            env->mainLoop().cancel(m_pendingTask);
}

Application& Application::shared() { return host::AppEnvironment::current().singleton<Application>(); }

// Only looks up a registered instance; unlike shared, it never goes through the singleton.
Application* Application::existing()
{
    auto it = s_instances.find(host::AppEnvironment::currentOrNull());
    return it == s_instances.end() ? nullptr : it->second;
}

Application* Application::sharedIfExists()
{
    auto* env = host::AppEnvironment::currentOrNull();
    // Returns null only when there is no current environment.
    return env ? &env->singleton<Application>() : nullptr;
}

void Application::prune() const
{
    std::erase_if(m_windows, [](auto& w) { return w.expired(); });
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    prune();
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : m_windows)
        if (auto s = w.lock(); s && !s->isSystemOverlay())
            out.push_back(s);
    return out;
}

std::vector<std::shared_ptr<Window>> Application::visibleWindowsInZOrder() const
{
    prune();
    std::vector<std::shared_ptr<Window>> all;
    for (auto& w : m_windows)
        if (auto s = w.lock())
            all.push_back(s);
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : all)
        if (!w->isHidden())
            out.push_back(w);
    // Lower levels come first, then earlier order stamps, so the last element is frontmost; a
    // stable sort keeps registration order for equal keys.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        if (a->windowLevel() != b->windowLevel())
            return a->windowLevel() < b->windowLevel();
        return a->orderStamp() < b->orderStamp();
    });
    return out;
}

Window* Application::keyWindow() const { return m_keyWindow.lock().get(); }
std::shared_ptr<Window> Application::keyWindowPtr() const { return m_keyWindow.lock(); }

std::shared_ptr<Window> Application::windowAt(Point screenPoint) const
{
    auto ordered = visibleWindowsInZOrder();
    // Walks from front to back; the first window whose hitTest hits the point, converted into its
    // coordinates, wins.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        Window& w = **it;
        Point local{screenPoint.x - w.frame().x(), screenPoint.y - w.frame().y()};
        if (w.hitTest(local, nullptr))
            return *it;
    }
    return nullptr;
}

void Application::registerWindow(const std::shared_ptr<Window>& window)
{
    // The m_registered flag makes repeated registration a no-op, so each window appears once.
    if (!window || window->m_registered)
        return;
    prune();
    window->m_registered = true;
    m_windows.push_back(window);
}

void Application::setKeyWindow(Window* window)
{
    auto old = m_keyWindow.lock();
    if (old.get() == window)
        return;
    std::shared_ptr<Window> next;
    // The raw pointer is matched against live, registered, non-overlay windows to get an owning
    // pointer.
    for (auto& w : windows())
        if (w.get() == window)
            next = w;
    if (!next)
        return; // overlays and unknown windows do not take focus
    m_keyWindow = next;
    // The old key window resigns before the new one becomes key.
    if (old)
        old->didResignKeyWindow();
    if (next)
        next->becomeKeyWindow();
}

void Application::windowHidden(Window* window)
{
    auto key = m_keyWindow.lock();
    // Only hiding the key window, or hiding any window while there is none, moves key status.
    if (key && key.get() != window)
        return;
    // The key window went away: the frontmost remaining normal-level window takes over (the main one).
    std::shared_ptr<Window> next;
    // Later entries are further front, so the last match, the frontmost window at or below Normal
    // level, wins.
    for (auto& w : visibleWindowsInZOrder())
        if (w.get() != window && w->windowLevel() <= WindowLevel::Normal && !w->isSystemOverlay())
            next = w;
    // With no normal-level window left, the frontmost non-overlay window of any level takes over;
    // with none at all, the key window becomes empty.
    if (!next)
        for (auto& w : visibleWindowsInZOrder())
            if (w.get() != window && !w->isSystemOverlay())
                next = w;
    m_keyWindow = next;
}

ViewController* Application::topViewController(ViewController* from)
{
    // The 64-step guard bounds the walk should containers refer to each other in a loop.
    for (int guard = 0; from && guard < 64; ++guard) {
        // At every level a presented screen comes before container children, e.g. a modal
        // presented over a tab's navigation stack ends the walk at the modal.
        if (ViewController* presented = from->presentedViewController()) {
            from = presented;
            continue;
        }
        if (auto* tab = dynamic_cast<TabBarController*>(from)) {
            ViewController* sel = tab->selectedViewController();
            if (!sel)
                return from;
            from = sel;
            continue;
        }
        if (auto* nav = dynamic_cast<NavigationController*>(from)) {
            ViewController* visible = nav->visibleViewController();
            // A navigation controller with no visible child, or one that reports itself, ends the
            // walk.
            if (!visible || visible == from)
                return from;
            from = visible;
            continue;
        }
        return from;
    }
    return from;
}

ViewController* Application::currentViewController() const
{
    auto all = windows();
    if (all.empty())
        return nullptr;
    // Starts from the first registered window's root, not from the key window.
    return topViewController(all.front()->rootViewController());
}

bool Application::isStatusBarHidden() const
{
    if (m_statusBarHidden)
        return true;
    auto all = windows();
    Window* main = keyWindow();
    // A key window above Normal level does not decide; the first registered window does instead.
    if (!main || main->windowLevel() > WindowLevel::Normal)
        main = all.empty() ? nullptr : all.front().get();
    if (!main || !main->rootViewController())
        return false;
    // The screen in front decides (containers ask their top screen).
    ViewController* c = main->rootViewController();
    // Only the presentation chain is followed; containers answer through their own
    // prefersStatusBarHidden.
    while (c->presentedViewController())
        c = c->presentedViewController();
    return c->prefersStatusBarHidden();
}

Rect Application::statusBarFrame() const
{
    // A hidden status bar still reports a full-width frame, with height 0.
    if (isStatusBarHidden())
        return {0, 0, Screen::main().width(), 0};
    return {0, 0, Screen::main().width(), Screen::main().statusBarHeight()};
}

bool Application::canOpenURL(const std::string& url) const
{
    if (m_urlChecker)
        return m_urlChecker(url);
    // Without a checker, any string with a colon counts, e.g. "tel:123" yes, "example" no.
    return url.find(':') != std::string::npos;
}

void Application::openURL(const std::string& url, std::function<void(bool)> completion)
{
    // Every request is recorded, whether or not it succeeds.
    m_openedURLs.push_back(url);
    bool ok = m_urlOpener ? m_urlOpener(url) : canOpenURL(url);
    // The completion is posted to the main loop, so it runs after openURL returns, never inside
    // it.
    if (completion)
        host::RunLoop::main().post([completion, ok] { completion(ok); });
}

void Application::sendTouches(const std::vector<TouchInput>& touches)
{
    std::map<Window*, std::pair<std::shared_ptr<Window>, std::vector<TouchInput>>> byWindow;
    for (const auto& t : touches) {
        std::shared_ptr<Window> w;
        // A Began touch goes to the frontmost window under it, or else the frontmost visible
        // window, and that window is remembered for the touch's later phases.
        if (t.phase == TouchPhase::Began) {
            w = windowAt(t.location);
            if (!w) {
                auto ordered = visibleWindowsInZOrder();
                if (!ordered.empty())
                    w = ordered.back();
            }
            m_touchWindows[t.id] = w;
        } else {
            auto it = m_touchWindows.find(t.id);
            if (it != m_touchWindows.end())
                w = it->second.lock();
            // Ended and Cancelled release the binding; a later phase whose id was never bound is
            // dropped, since w stays null.
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled)
                m_touchWindows.erase(t.id);
        }
        if (!w)
            continue;
        TouchInput local = t;
        // The location is converted into window coordinates by subtracting the window's origin.
        local.location = {t.location.x - w->frame().x(), t.location.y - w->frame().y()};
        auto& entry = byWindow[w.get()];
        entry.first = w;
        entry.second.push_back(local);
    }
    // Each window gets one dispatch carrying its touches in input order.
    for (auto& [raw, entry] : byWindow)
        m_dispatcher.dispatch(*entry.first, entry.second);
}

Rect Application::keyboardFrame() const
{
    if (!m_keyboardVisible)
        return {};
    Rect screen = Screen::main().bounds();
    // The height includes the bottom safe-area inset, and the frame sits flush with the screen
    // bottom.
    double height = 216 + Screen::main().safeAreaInsets().bottom;
    return {0, screen.height() - height, screen.width(), height};
}

void Application::textInputFocusChanged()
{
    Responder* first = currentFirstResponder();
    // The keyboard counts as shown whenever a first responder exists and accepts first-responder
    // status.
    bool editing = first && first->canBecomeFirstResponder();
    if (editing == m_keyboardVisible)
        return;
    auto* env = host::AppEnvironment::currentOrNull();
    if (!env)
        return;
    // keyboardFrame is empty while hidden, so the flag is set briefly to read the shown frame,
    // then restored.
    Rect shown = [&] {
        bool was = m_keyboardVisible;
        m_keyboardVisible = true;
        Rect f = keyboardFrame();
        m_keyboardVisible = was;
        return f;
    }();
    // The hidden frame is the shown one moved down by its own height, just off screen.
    Rect hidden = shown.offsetBy(0, shown.height());
    // Begin and end frames swap between showing and hiding; each is [x, y, width, height].
    nlohmann::json info = {
        {"UIKeyboardFrameBeginUserInfoKey", editing ? nlohmann::json{hidden.x(), hidden.y(), hidden.width(), hidden.height()}
                                                    : nlohmann::json{shown.x(), shown.y(), shown.width(), shown.height()}},
        {"UIKeyboardFrameEndUserInfoKey", editing ? nlohmann::json{shown.x(), shown.y(), shown.width(), shown.height()}
                                                  : nlohmann::json{hidden.x(), hidden.y(), hidden.width(), hidden.height()}},
        {"UIKeyboardAnimationDurationUserInfoKey", 0.25},
    };
    auto& center = host::NotificationCenter::defaultCenter();
    center.post(editing ? "UIKeyboardWillShowNotification" : "UIKeyboardWillHideNotification", nullptr, info);
    // The flag flips between the will and did posts, so will observers see the old keyboardFrame
    // and did observers the new one.
    m_keyboardVisible = editing;
    center.post(editing ? "UIKeyboardDidShowNotification" : "UIKeyboardDidHideNotification", nullptr, info);
}

Responder* Application::currentFirstResponder() { return t_firstResponder; }
void Application::setCurrentFirstResponder(Responder* responder) { t_firstResponder = responder; }

void Application::scheduleLayoutPass()
{
    auto* env = host::AppEnvironment::currentOrNull();
    if (!env)
        return;
    auto& app = env->singleton<Application>();
    // Repeated requests before the loop runs collapse into one pass.
    if (app.m_layoutScheduled)
        return;
    app.m_layoutScheduled = true;
    env->mainLoop().post([] {
        // The flag is cleared before layout, so layout itself can schedule another pass.
        if (auto* a = Application::existing()) {
            a->m_layoutScheduled = false;
            a->layoutAllWindows();
        }
    });
}

void Application::layoutAllWindows()
{
    for (auto& w : windows())
        w->layoutIfNeeded();
}

void Application::runTransition(double duration, std::function<void()> finish)
{
    // A transition still pending is finished at once before the next starts, so no finish is lost
    // or run out of order.
    finishPendingTransition();
    // A zero or negative duration runs finish synchronously.
    if (duration <= 0) {
        if (finish)
            finish();
        return;
    }
    m_pendingFinish = std::move(finish);
    // The task id is kept so finishPendingTransition or the destructor can cancel it.
    m_pendingTask = host::RunLoop::main().postAfter(host::Seconds(duration), [] {
        if (auto* a = Application::existing()) {
            a->m_pendingTask = 0;
            // The finish is moved out and cleared before the call, so a finish that starts another
            // transition does not run itself again.
            auto f = std::move(a->m_pendingFinish);
            a->m_pendingFinish = nullptr;
            if (f)
                f();
        }
    });
}

void Application::finishPendingTransition()
{
    if (!m_pendingFinish)
        return;
    if (m_pendingTask)
        host::RunLoop::main().cancel(m_pendingTask);
    m_pendingTask = 0;
    auto f = std::move(m_pendingFinish);
    m_pendingFinish = nullptr;
    f();
}

// The idle-timer state lives on the handset, not on this instance.
bool Application::isIdleTimerDisabled() const { return host::device::Handset::current().idleTimerDisabled(); }

void Application::setIdleTimerDisabled(bool disabled) { host::device::Handset::current().setIdleTimerDisabled(disabled); }

} // namespace host::ui
