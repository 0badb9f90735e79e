/*
 * Finds, reads and operates views the way a user would. Queries walk every visible window front to
 * back. Gestures are synthesised as touches sent through the application at screen points, and
 * run-loop time passes between touches. Helpers that locate or touch views lay out all windows
 * first so frames are current. Each gesture takes fresh touch ids from one counter. The remaining
 * helpers report the top screen, navigation stack, presented screens, alerts, menus, HUDs and
 * screenshots.
 */
#include "host/ui/testing/Testing.h"

#include "host/ui/Screen.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/ProgressHUD.h"
#include "host/ui/Renderer.h"
#include "host/ui/TabBarController.h"
#include "host/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host::ui::testing {

namespace {

std::vector<std::shared_ptr<Window>> windowsFrontToBack()
{
    auto ws = Application::shared().visibleWindowsInZOrder();
    // The application's list runs back to front; reversing it makes the first match of any find in
    // the front-most window.
    std::reverse(ws.begin(), ws.end());
    return ws;
}

void collect(View* v, std::vector<View*>& out)
{
    out.push_back(v);
    for (auto& s : v->subviews())
        collect(s.get(), out);
}

void layoutAll()
{
    Application::shared().layoutAllWindows();
}

host::RunLoop& loop() { return host::RunLoop::main(); }

// Moves time on by seconds: a ManualClock advances; a real clock runs the loop for that long.
void passTime(double seconds)
{
    if (seconds <= 0) {
        loop().runUntilIdle();
        return;
    }
    // A manual clock jumps at once. A real clock runs the loop for the whole period, since the
    // predicate never ends it early. A zero or negative time only drains pending work.
    if (loop().clock().isManual())
        loop().advance(host::Seconds(seconds));
    else
        loop().runUntil([] { return false; }, host::Seconds(seconds));
}

// The middle of the part of the view inside its window, in screen points; nullopt when none shows.
std::optional<Point> visibleCenter(View& view)
{
    Window* w = view.window();
    if (!w)
        return std::nullopt;
    Rect inWindow = view.convertRect(view.bounds(), nullptr);
    Rect shown = inWindow.intersection(w->bounds());
    if (shown.isEmpty())
        return std::nullopt;
    Point c = shown.center();
    // Adds the window's frame origin to turn window coordinates into screen points. A view at
    // (0,0,100,50) in a window whose origin is (0,20) gives (50,45).
    return Point{c.x + w->frame().x(), c.y + w->frame().y()};
}

// The view a touch at the screen point goes to.
View* hitAt(Point screen)
{
    auto w = Application::shared().windowAt(screen);
    if (!w)
        return nullptr;
    // Converts the screen point back into the window's coordinates before hit testing.
    return w->hitTest({screen.x - w->frame().x(), screen.y - w->frame().y()}, nullptr);
}

bool landsIn(View& view, Point screen)
{
    View* hit = hitAt(screen);
    return hit && hit->isDescendantOf(&view);
}

int s_nextTouchId = 1000;

} // namespace

// With a root, only that subtree is walked and nothing is laid out; without one, all visible
// windows are laid out and walked.
std::vector<View*> allViews(View* root)
{
    std::vector<View*> out;
    if (root) {
        collect(root, out);
        return out;
    }
    layoutAll();
    for (auto& w : windowsFrontToBack())
        collect(w.get(), out);
    return out;
}

View* findById(const std::string& id, View* root)
{
    for (View* v : allViews(root))
        if (v->accessibilityIdentifier() == id)
            return v;
    return nullptr;
}

std::vector<View*> findAllById(const std::string& id, View* root)
{
    std::vector<View*> out;
    for (View* v : allViews(root))
        if (v->accessibilityIdentifier() == id)
            out.push_back(v);
    return out;
}

std::string textOf(const View& view)
{
    if (auto* l = dynamic_cast<const Label*>(&view))
        return l->text();
    if (auto* b = dynamic_cast<const Button*>(&view))
        return b->currentTitle();
    // An empty field reads as its placeholder, so text searches also match placeholders.
    if (auto* f = dynamic_cast<const TextField*>(&view))
        return f->text().empty() ? f->placeholder() : f->text();
    if (auto* t = dynamic_cast<const TextView*>(&view))
        return t->text();
    return {};
}

bool isVisible(const View& view)
{
    Window* w = view.window();
    if (!w)
        return false;
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    Rect inWindow = view.convertRect(view.bounds(), nullptr);
    // A zero-width view, such as a caret, counts as visible when its origin lies inside the
    // window.
    return !inWindow.intersection(w->bounds()).isEmpty() || (inWindow.width() == 0 && w->bounds().contains(inWindow.origin));
}

std::vector<View*> findAllByText(const std::string& text, View* root, bool visibleOnly)
{
    std::vector<View*> out;
    for (View* v : allViews(root)) {
        if (textOf(*v) != text)
            continue;
        // A button's title label repeats the button's text: report the button only.
        if (auto* l = dynamic_cast<Label*>(v); l && dynamic_cast<Button*>(v->superview()))
            continue;
        if (visibleOnly && !isVisible(*v))
            continue;
        out.push_back(v);
    }
    return out;
}

View* findByText(const std::string& text, View* root, bool visibleOnly)
{
    auto all = findAllByText(text, root, visibleOnly);
    return all.empty() ? nullptr : all.front();
}

std::vector<View*> findAllByClass(const std::string& typeName, View* root)
{
    std::vector<View*> out;
    for (View* v : allViews(root))
        if (v->typeName() == typeName)
            out.push_back(v);
    return out;
}

View* findByClass(const std::string& typeName, View* root)
{
    auto all = findAllByClass(typeName, root);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::string> visibleTexts(View* root)
{
    std::vector<std::string> out;
    for (View* v : allViews(root)) {
        std::string t = textOf(*v);
        if (t.empty() || !isVisible(*v))
            continue;
        if (dynamic_cast<Label*>(v) && dynamic_cast<Button*>(v->superview()))
            continue;
        out.push_back(t);
    }
    return out;
}

bool tapAt(Point screen)
{
    layoutAll();
    // Began and Ended go out back to back at one point, with force 0 and no time between. This
    // returns true whether or not anything took the touch.
    int id = s_nextTouchId++;
    auto& app = Application::shared();
    app.sendTouches({{id, TouchPhase::Began, screen, 0}});
    app.sendTouches({{id, TouchPhase::Ended, screen, 0}});
    return true;
}

bool tap(View& view)
{
    layoutAll();
    // Keeps the view alive while touch handlers may remove it from its tree.
    auto keep = view.weak_from_this().lock();
    auto c = visibleCenter(view);
    if (!c)
        return false;
    // Computed before tapping, since the tap may change the tree. The tap is sent even when the
    // point lands elsewhere.
    bool lands = landsIn(view, *c);
    tapAt(*c);
    return lands;
}

bool tapText(const std::string& text)
{
    View* v = findByText(text);
    return v && tap(*v);
}

bool tapShown(View& view)
{
    layoutAll();
    auto keep = view.weak_from_this().lock();
    auto c = isVisible(view) ? visibleCenter(view) : std::nullopt;
    if (!c)
        return false;
    View* hit = hitAt(*c);
    // Also accepts a hit on an ancestor of the view. The tap is sent only when the hit is the
    // view's own or an ancestor.
    if (!hit || (!hit->isDescendantOf(&view) && !view.isDescendantOf(hit)))
        return false;
    tapAt(*c);
    return true;
}

bool tapWithFingers(View& view, int fingers)
{
    layoutAll();
    auto c = visibleCenter(view);
    if (!c || fingers < 1)
        return false;
    bool lands = landsIn(view, *c);
    std::vector<TouchInput> down, up;
    for (int i = 0; i < fingers; ++i) {
        int id = s_nextTouchId++;
        // The fingers are 10 points apart, centred on the view: 3 fingers sit at −10, 0 and +10,
        // and 2 fingers at −5 and +5.
        Point p{c->x + 10 * (i - (fingers - 1) / 2.0), c->y};
        down.push_back({id, TouchPhase::Began, p, 0});
        up.push_back({id, TouchPhase::Ended, p, 0});
    }
    auto& app = Application::shared();
    app.sendTouches(down);
    app.sendTouches(up);
    return lands;
}

bool longPress(View& view, double seconds)
{
    layoutAll();
    auto keep = view.weak_from_this().lock();
    auto c = visibleCenter(view);
    if (!c)
        return false;
    bool lands = landsIn(view, *c);
    int id = s_nextTouchId++;
    auto& app = Application::shared();
    app.sendTouches({{id, TouchPhase::Began, *c, 0}});
    passTime(seconds);
    app.sendTouches({{id, TouchPhase::Ended, *c, 0}});
    return lands;
}

bool drag(Point from, Point to, int steps, double seconds)
{
    layoutAll();
    // At least one step. From (0,0) to (100,0) in 4 steps, the finger moves to x = 25, 50, 75 and
    // 100, waiting a quarter of the time before each move.
    steps = std::max(1, steps);
    int id = s_nextTouchId++;
    auto& app = Application::shared();
    app.sendTouches({{id, TouchPhase::Began, from, 0}});
    for (int i = 1; i <= steps; ++i) {
        passTime(seconds / steps);
        double f = double(i) / steps;
        app.sendTouches({{id, TouchPhase::Moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, 0}});
    }
    app.sendTouches({{id, TouchPhase::Ended, to, 0}});
    return true;
}

namespace {

bool strokeAlong(View* on, const std::vector<Point>& points, double stepLength, double secondsPerStep)
{
    if (points.empty())
        return false;
    layoutAll();
    // Steps are at least 0.5 points. A segment of length 10 with stepLength 3 takes ceil(10/3) = 4
    // steps.
    stepLength = std::max(0.5, stepLength);
    const auto& screen = Screen::main();
    auto& app = Application::shared();
    bool down = false;
    Point last = points.front();
    int id = s_nextTouchId++;
    bool any = false;
    // In a dead zone the digitiser loses the finger (the touch ends where it was last felt); leaving
    // it, a new touch begins.
    auto feel = [&](Point p) {
        if (screen.isDeadAt(p)) {
            if (down)
                app.sendTouches({{id, TouchPhase::Ended, last, 0}});
            down = false;
            return;
        }
        if (!down) {
            // With a target view, a touch begins only at a point that lands in it; once down,
            // moves go on wherever they fall.
            if (on && !landsIn(*on, p))
                return;
            // A touch that starts again after leaving a dead zone gets a new id.
            id = s_nextTouchId++;
        }
        app.sendTouches({{id, down ? TouchPhase::Moved : TouchPhase::Began, p, 0}});
        down = true;
        any = true;
        last = p;
    };
    feel(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point from = points[i - 1];
        const Point to = points[i];
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / stepLength)));
        for (int k = 1; k <= steps; ++k) {
            passTime(secondsPerStep);
            const double f = double(k) / steps;
            feel({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
    }
    if (down)
        app.sendTouches({{id, TouchPhase::Ended, last, 0}});
    // False when every point was in a dead zone or missed the target view.
    return any;
}

} // namespace

bool stroke(const std::vector<Point>& points, double stepLength, double secondsPerStep)
{
    return strokeAlong(nullptr, points, stepLength, secondsPerStep);
}

bool strokeOn(View& view, const std::vector<Point>& points, double stepLength, double secondsPerStep)
{
    return strokeAlong(&view, points, stepLength, secondsPerStep);
}

bool dragView(View& view, double dx, double dy, int steps, double seconds)
{
    layoutAll();
    auto c = visibleCenter(view);
    if (!c)
        return false;
    bool lands = landsIn(view, *c);
    drag(*c, {c->x + dx, c->y + dy}, steps, seconds);
    return lands;
}

bool swipe(View& view, unsigned direction)
{
    double dx = 0, dy = 0;
    // Only the first set bit counts, checked right, left, down, up. A direction of 0 drags in
    // place. The swipe covers 120 points in 6 steps over 0.12 s.
    if (direction & SwipeDirection::Right)
        dx = 120;
    else if (direction & SwipeDirection::Left)
        dx = -120;
    else if (direction & SwipeDirection::Down)
        dy = 120;
    else if (direction & SwipeDirection::Up)
        dy = -120;
    return dragView(view, dx, dy, 6, 0.12);
}

bool swipeBack()
{
    auto w = Application::shared().keyWindowPtr();
    if (!w)
        return false;
    Rect f = w->frame();
    double y = f.y() + f.height() / 2;
    // From 5 points inside the key window's left edge to 70% of its width, along its middle. For a
    // 390-point-wide window that ends at x = 273.
    drag({f.x() + 5, y}, {f.x() + f.width() * 0.7, y}, 8, 0.2);
    return true;
}

bool pressWithForces(View& view, const std::vector<double>& forces)
{
    layoutAll();
    auto c = visibleCenter(view);
    if (!c || forces.empty())
        return false;
    bool lands = landsIn(view, *c);
    int id = s_nextTouchId++;
    auto& app = Application::shared();
    // Began carries the first force and each Moved carries the next force at the same point; Ended
    // carries 0.
    app.sendTouches({{id, TouchPhase::Began, *c, forces.front()}});
    for (std::size_t i = 1; i < forces.size(); ++i)
        app.sendTouches({{id, TouchPhase::Moved, *c, forces[i]}});
    app.sendTouches({{id, TouchPhase::Ended, *c, 0}});
    return lands;
}

bool type(TextField& field, const std::string& text)
{
    if (!field.isFirstResponder()) {
        tap(field);
        // When the tap did not make the field first responder, for example because it was off
        // screen, focus is asked for directly.
        if (!field.isFirstResponder() && !field.becomeFirstResponder())
            return false;
    }
    return field.insertText(text);
}

bool type(TextView& view, const std::string& text)
{
    if (!view.isFirstResponder()) {
        tap(view);
        if (!view.isFirstResponder() && !view.becomeFirstResponder())
            return false;
    }
    return view.insertText(text);
}

void pressReturn(TextField& field) { field.pressReturn(); }

bool tapRow(TableView& table, IndexPath indexPath)
{
    // Scrolls without animation so the row's cell exists and is on screen; a row whose cell still
    // is not there fails.
    table.scrollToRow(indexPath, TableViewScrollPosition::None, false);
    auto cell = table.cellForRow(indexPath);
    if (!cell)
        return false;
    return tap(*cell);
}

bool tapItem(CollectionView& collection, IndexPath indexPath)
{
    collection.scrollToItem(indexPath, false);
    auto cell = collection.cellForItem(indexPath);
    if (!cell)
        return false;
    return tap(*cell);
}

std::vector<AlertController*> visibleAlerts()
{
    std::vector<AlertController*> out;
    for (auto& w : Application::shared().windows())
        for (ViewController* c = w->rootViewController(); c; c = c->presentedViewController())
            if (auto* a = dynamic_cast<AlertController*>(c); a && !a->isBeingDismissed())
                out.push_back(a);
    return out;
}

AlertController* visibleAlert()
{
    auto all = visibleAlerts();
    // The last alert found is the most deeply presented one in the last window listed.
    return all.empty() ? nullptr : all.back();
}

bool tapAlertAction(const std::string& title)
{
    AlertController* alert = visibleAlert();
    if (!alert)
        return false;
    // Only the first action with the title counts. Its button is tapped when it has one and the
    // tap lands; otherwise the alert is asked to run the action by title.
    for (auto& a : alert->actions()) {
        if (a->title() != title)
            continue;
        if (auto b = alert->buttonFor(*a))
            if (tap(*b))
                return true;
        return alert->tapAction(title);
    }
    return false;
}

std::shared_ptr<PopupMenu> visibleMenu()
{
    auto m = PopupMenu::current();
    return m && m->isShowing() ? m : nullptr;
}

bool tapMenuItem(int index)
{
    auto menu = visibleMenu();
    if (!menu || index < 0 || index >= static_cast<int>(menu->titles().size()))
        return false;
    // The item's rectangle is converted to window coordinates, then offset by the window origin
    // into screen points.
    Rect r = menu->convertRect(menu->itemRect(index), nullptr);
    Window* w = menu->window();
    if (!w)
        return false;
    return tapAt({r.midX() + w->frame().x(), r.midY() + w->frame().y()});
}

bool tapMenuItem(const std::string& title)
{
    auto menu = visibleMenu();
    if (!menu)
        return false;
    auto& titles = menu->titles();
    auto it = std::find(titles.begin(), titles.end(), title);
    return it != titles.end() && tapMenuItem(static_cast<int>(it - titles.begin()));
}

ViewController* topViewController()
{
    auto& app = Application::shared();
    if (Window* key = app.keyWindow())
        if (key->rootViewController())
            return Application::topViewController(key->rootViewController());
    // Used when no key window has a root screen.
    return app.currentViewController();
}

NavigationController* topNavigationController()
{
    ViewController* top = topViewController();
    if (!top)
        return nullptr;
    if (auto* nav = dynamic_cast<NavigationController*>(top))
        return nav;
    if (auto* nav = top->navigationController())
        return nav;
    // An alert on top: the stack below it.
    for (ViewController* p = top->presentingViewController(); p; p = p->presentingViewController()) {
        ViewController* t = p;
        while (true) {
            if (auto* nav = dynamic_cast<NavigationController*>(t))
                return nav;
            if (auto* tab = dynamic_cast<TabBarController*>(t)) {
                t = tab->selectedViewController();
                if (t)
                    continue;
            }
            break;
        }
        if (auto* nav = p->navigationController())
            return nav;
    }
    return nullptr;
}

std::vector<ViewController*> navigationStack()
{
    std::vector<ViewController*> out;
    if (auto* nav = topNavigationController())
        for (auto& c : nav->viewControllers())
            out.push_back(c.get());
    return out;
}

std::string screenName(const ViewController& controller) { return controller.typeName(); }

std::vector<std::string> navigationStackNames()
{
    std::vector<std::string> out;
    for (auto* c : navigationStack())
        out.push_back(screenName(*c));
    return out;
}

std::vector<ViewController*> presentedScreens()
{
    std::vector<ViewController*> out;
    auto ws = Application::shared().windows();
    // Only the first listed window's presentation chain is read.
    if (ws.empty() || !ws.front()->rootViewController())
        return out;
    for (ViewController* c = ws.front()->rootViewController()->presentedViewController(); c; c = c->presentedViewController())
        out.push_back(c);
    return out;
}

HUDState hudState()
{
    HUD& h = HUD::shared();
    HUDState s;
    s.visible = h.kind() != HUDKind::Hidden;
    const auto& window = h.window();
    // Drawn still covers a HUD that has been dismissed but whose window is still showing with some
    // alpha, as while it fades out.
    s.drawn = s.visible || (window && !window->isHidden() && window->presentationAlpha() > 0);
    s.kind = h.kind();
    s.status = h.status();
    s.progress = h.progress();
    s.mask = h.maskType();
    return s;
}

std::vector<ProgressHUDState> visibleProgressHUDs()
{
    std::vector<ProgressHUDState> found;
    // Walks windows back to front without reversing, and lays nothing out, because allViews is
    // given a root.
    for (auto& window : Application::shared().visibleWindowsInZOrder())
        for (View* v : allViews(window.get())) {
            auto* hud = dynamic_cast<ProgressHUD*>(v);
            if (!hud || !hud->isShown())
                continue;
            found.push_back({hud, hud->mode(), hud->label()->text(), hud->detailsLabel()->text()});
        }
    return found;
}

Image screenshot(double scale) { return Renderer::renderScreen(scale); }

bool saveScreenshot(const std::filesystem::path& path, double scale) { return Renderer::writePng(screenshot(scale), path); }

bool saveImage(View& view, const std::filesystem::path& path, double scale)
{
    return Renderer::writePng(Renderer::renderView(view, scale), path);
}

} // namespace host::ui::testing
