#pragma once
// Driving the view layer from tests and from the executable's operator: find views by accessibility
// identifier, type or text; tap, long-press, drag, swipe and type through the real touch delivery (hit
// testing, gesture recognizers, controls); read the navigation stack, presented screens, alerts, the
// status overlay and popup menus; take screenshots.
//
// Searches run over the visible windows from front to back unless a root view is given. Acting helpers
// lay the windows out first and return whether the touch landed on the view (or inside it). Time moves
// only where a gesture needs it (long press, drags), on the main loop's clock.
#include "host/ui/AlertController.h"
#include "host/ui/CollectionView.h"
#include "host/ui/HUD.h"
#include "host/ui/IndexPath.h"
#include "host/ui/NavigationController.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/ProgressHUD.h"
#include "host/ui/SwipeGestureRecognizer.h"
#include "host/ui/TableView.h"
#include "host/ui/TextField.h"
#include "host/ui/TextView.h"
#include "host/ui/View.h"
#include "host/ui/ViewController.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::ui::testing {

// --- finding ---
// Views in tree order (deepest last) under root, or in every visible window from the front one back.
std::vector<View*> allViews(View* root = nullptr);
View* findById(const std::string& accessibilityIdentifier, View* root = nullptr);
std::vector<View*> findAllById(const std::string& accessibilityIdentifier, View* root = nullptr);
// The text a view shows: a label's text, a button's current title, a text field's text (else its
// placeholder), a text view's text; "" for other views.
std::string textOf(const View& view);
// Views showing exactly this text; visibleOnly skips views that are hidden or off screen.
View* findByText(const std::string& text, View* root = nullptr, bool visibleOnly = true);
std::vector<View*> findAllByText(const std::string& text, View* root = nullptr, bool visibleOnly = true);
// Views whose typeName() is the name (e.g. "ZQQualityCheckItemCell", "Label").
std::vector<View*> findAllByClass(const std::string& typeName, View* root = nullptr);
View* findByClass(const std::string& typeName, View* root = nullptr);
template <class T>
std::vector<T*> findAll(View* root = nullptr)
{
    std::vector<T*> out;
    for (View* v : allViews(root))
        if (auto* t = dynamic_cast<T*>(v))
            out.push_back(t);
    return out;
}
template <class T>
T* find(View* root = nullptr, const std::function<bool(T&)>& matches = {})
{
    for (T* t : findAll<T>(root))
        if (!matches || matches(*t))
            return t;
    return nullptr;
}
// Shown: in a visible window, neither it nor an ancestor hidden or transparent, and partly on screen.
bool isVisible(const View& view);
// Every text shown on screen (or under root), in tree order.
std::vector<std::string> visibleTexts(View* root = nullptr);

// --- acting ---
// A tap in the middle of the visible part of the view.
bool tap(View& view);
bool tapAt(Point screenPoint);
// Finds the visible view with the text and taps it.
bool tapText(const std::string& text);
// A finger on what the view shows: the touch goes in the middle of its visible part when it reaches the
// view, a view inside it, or a view holding it (a label takes no touches: its row, tile or button does),
// and true then; false, with no touch, when nothing of it shows or something in front would take it.
bool tapShown(View& view);
// Several fingers tapping together around the middle of the view (10 points apart).
bool tapWithFingers(View& view, int fingers);
bool longPress(View& view, double seconds = 0.8);
// A finger down at from, moving in steps to to, lifting there (screen points).
bool drag(Point from, Point to, int steps = 8, double seconds = 0.2);
// One finger along the points (screen points) in steps of at most stepLength points, secondsPerStep
// apart, lifting at the last point. Where the digitiser has a dead zone (Screen::isDeadAt) the finger is
// lost: the touch ends there and a new one begins past the zone. False when no point was felt.
bool stroke(const std::vector<Point>& points, double stepLength = 8, double secondsPerStep = 0.008);
// The same stroke drawn on one view, as a person draws on it: the finger comes down only where the point
// lands on the view (hit-tested through the windows, so a view or window above it is not touched), and
// once down it follows the points, the touch staying the view's wherever it goes. False when the finger
// never came down on the view.
bool strokeOn(View& view, const std::vector<Point>& points, double stepLength = 8, double secondsPerStep = 0.008);
// A drag across the view by (dx, dy) starting at its centre.
bool dragView(View& view, double dx, double dy, int steps = 8, double seconds = 0.2);
// A quick stroke of 120 points over the view in a direction (SwipeDirection).
bool swipe(View& view, unsigned direction);
// The edge swipe that pops a navigation stack (from the left edge of the key window).
bool swipeBack();
// A tap with force (force-sensing screens only report it), pressing then moving in place with the forces.
bool pressWithForces(View& view, const std::vector<double>& forces);
// Focuses the field (by tapping it) and types text through the keyboard.
bool type(TextField& field, const std::string& text);
bool type(TextView& view, const std::string& text);
void pressReturn(TextField& field);
bool tapRow(TableView& table, IndexPath indexPath);
bool tapItem(CollectionView& collection, IndexPath indexPath);
bool tapAlertAction(const std::string& title);
bool tapMenuItem(const std::string& title);
bool tapMenuItem(int index);

// --- reading ---
ViewController* topViewController();
// The navigation controller of the top-most screen (or the first in the main window's tree).
NavigationController* topNavigationController();
std::vector<ViewController*> navigationStack();
// Names (typeName of the screen: registered class name, else C++ type) of the stack, root first.
std::vector<std::string> navigationStackNames();
// Screens presented modally from the main window's root, in order.
std::vector<ViewController*> presentedScreens();
std::vector<AlertController*> visibleAlerts();
AlertController* visibleAlert();
struct HUDState {
    bool visible = false;
    // Still in the picture: shown, or dismissed and fading out (the application already sees it gone).
    bool drawn = false;
    HUDKind kind = HUDKind::Hidden;
    std::string status;
    double progress = -1;
    HUDMaskType mask = HUDMaskType::None;
};
HUDState hudState();
// The progress overlays of views (ProgressHUD) shown now in any visible window, with their texts.
struct ProgressHUDState {
    ProgressHUD* hud = nullptr;
    ProgressHUDMode mode = ProgressHUDMode::Indeterminate;
    std::string label;
    std::string details;
};
std::vector<ProgressHUDState> visibleProgressHUDs();
std::shared_ptr<PopupMenu> visibleMenu();
std::string screenName(const ViewController& controller);

// --- pictures ---
Image screenshot(double scale = 0);
bool saveScreenshot(const std::filesystem::path& path, double scale = 0);
bool saveImage(View& view, const std::filesystem::path& path, double scale = 0);

} // namespace host::ui::testing
