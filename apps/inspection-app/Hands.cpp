/*
 * Drives the simulated person's hands on the manual test screens. act maps a screen's dynamic type
 * and a step number, counted from 0, to one action, and returns nothing past that screen's last
 * action. hand() records on the Handset singleton whether a hand is over the top; handAwayFrom
 * reads that flag to lift the hand once a screen no longer needs it. judgeNoReaction taps the
 * abnormal verdict where a part stayed silent. perform runs named script steps through the same
 * press and hand helpers. Each call returns a line describing what was done.
 */
#include "Hands.h"

#include "ShownText.h"

#include "app/manualtests/PSensorTestViewController.h"
#include "app/manualtests/TouchScreenTestViewController.h"
#include "app/manualtests/ZQ3DTouchViewController.h"
#include "app/manualtests/ZQGsensorViewController.h"
#include "app/manualtests/ZQHomeButtonTestController.h"
#include "app/manualtests/ZQLightSensorViewController.h"
#include "app/manualtests/ZQPowerBtnTestController.h"
#include "app/manualtests/ZQSideKeyAutoTestViewController.h"
#include "app/manualtests/ZQSideKeyTestCell.h"
#include "host/device/Handset.h"
#include "host/ui/testing/Testing.h"

#include <map>
#include <vector>

namespace inspection::hands {

namespace t = host::ui::testing;
using host::ui::Point;

namespace {

// The rows that have cells all along and the three columns, through the cells' centres, in screen points.
std::vector<std::vector<Point>> gridStrokes(VrkSignatureView& grid)
{
    // The grid's origin, converted for a null target, is added to each cell's local centre.
    const Point origin = grid.convertPoint(Point{0, 0}, nullptr);
    // Cells are grouped by exact centre coordinate, so a row's cells must share the same y
    // exactly. Within a group, points keep the order of blocks(), and each stroke runs from the
    // first point seen to the last.
    std::map<double, std::vector<Point>> rows;
    std::map<double, std::vector<Point>> columns;
    for (const auto& cell : grid.blocks()) {
        const Point c{cell.rect().midX() + origin.x, cell.rect().midY() + origin.y};
        rows[c.y].push_back(c);
        columns[c.x].push_back(c);
    }
    // Only rows as full as the widest become strokes, e.g. rows of 6, 6 and 2 cells give two
    // strokes and skip the short row.
    std::size_t widest = 0;
    for (const auto& [y, points] : rows)
        widest = std::max(widest, points.size());
    std::vector<std::vector<Point>> strokes;
    for (const auto& [y, points] : rows)
        if (points.size() == widest)
            strokes.push_back({points.front(), points.back()});
    // Only columns of more than five cells become strokes.
    for (const auto& [x, points] : columns)
        if (points.size() > 5)
            strokes.push_back({points.front(), points.back()});
    return strokes;
}

// An unknown key presses nothing and returns an empty string. mute flips the switch's current
// state rather than pressing it.
std::string press(const std::string& key)
{
    auto& phone = host::device::Handset::current();
    if (key == "volumeUp")
        phone.pressVolumeUp();
    else if (key == "volumeDown")
        phone.pressVolumeDown();
    else if (key == "mute")
        phone.setMuteSwitch(!phone.muteSwitchOn());
    else if (key == "power")
        phone.pressPower();
    else if (key == "home")
        phone.pressHome();
    else if (key == "screenshot") {
        // The combination depends on whether the phone has a Home button, and the returned text
        // names the one used.
        if (phone.hasHomeButton())
            phone.pressPowerAndHome();
        else
            phone.pressPowerAndVolumeUp();
        return phone.hasHomeButton() ? "press: power + Home" : "press: power + volume up";
    } else
        return {};
    return "press: " + key;
}

std::string hand(bool over)
{
    // This sets the flag that handAwayFrom later reads.
    host::device::Handset::current().setHandOverTop(over);
    return over ? "hand over the top of the phone" : "hand away";
}

} // namespace

std::optional<std::string> act(host::ui::ViewController& screen, int step)
{
    // The first branch whose screen type matches decides the action; a screen that matches none
    // gets nothing.
    if (auto* grid = dynamic_cast<TouchScreenTestViewController*>(&screen)) {
        if (!grid->drawview() || grid->drawview()->isHidden())
            return std::nullopt;
        // The strokes are recomputed from the current cells at every step. With four strokes,
        // steps 0 to 3 return "stroke 1/4" to "stroke 4/4", and step 4 returns nothing.
        const auto strokes = gridStrokes(*grid->drawview());
        if (step >= static_cast<int>(strokes.size()))
            return std::nullopt;
        t::strokeOn(*grid->drawview(), strokes[static_cast<std::size_t>(step)]);
        return "stroke " + std::to_string(step + 1) + "/" + std::to_string(strokes.size());
    }
    if (dynamic_cast<ZQSideKeyAutoTestViewController*>(&screen)) {
        // The mute switch there and back (a switch counts once its state was seen steady), the power
        // key last: locking sends the application away until the person unlocks the phone.
        static const std::vector<std::string> keys = {"volumeUp", "volumeDown", "", "", "mute", "", "", "mute", "power"};
        if (step >= static_cast<int>(keys.size()))
            return std::nullopt;
        const std::string& key = keys[static_cast<std::size_t>(step)];
        // Empty entries spend a step returning "wait". With nine entries, step 9 ends the list.
        return key.empty() ? std::string("wait") : press(key);
    }
    if (auto* force = dynamic_cast<ZQ3DTouchViewController*>(&screen)) {
        // A press on the picture with rising force: the peek, then the pop.
        if (step > 0 || !force->contentImageView())
            return std::nullopt;
        t::pressWithForces(*force->contentImageView(), {1.0, 2.0, 3.2, 4.5, 6.0});
        return std::string("press the picture harder and harder");
    }
    if (dynamic_cast<PSensorTestViewController*>(&screen)) {
        if (step > 1)
            return std::nullopt;
        // Step 0 puts the hand over the top, step 1 takes it away, and later steps get nothing.
        return hand(step == 0);
    }
    if (auto* light = dynamic_cast<ZQLightSensorViewController*>(&screen)) {
        // The front camera sees the hand; without one the person answers on the page's buttons. A screen
        // still waiting after the hand came and went did not notice it: the person says so.
        if (step > 2 || light->isCameraError())
            return std::nullopt;
        if (step < 2)
            return hand(step == 0);
        // When no 异常 could be tapped, the step waits, and the same step comes again.
        return shown::tap("异常") ? std::string("the screen did not notice the hand; tap: 异常") : std::string("wait");
    }
    if (dynamic_cast<ZQGsensorViewController*>(&screen)) {
        if (step > 0)
            return std::nullopt;
        host::device::Handset::current().shake();
        return std::string("shake");
    }
    // Both button screens get the screenshot combination once.
    if (dynamic_cast<ZQHomeButtonTestController*>(&screen) || dynamic_cast<ZQPowerBtnTestController*>(&screen)) {
        if (step > 0)
            return std::nullopt;
        return press("screenshot");
    }
    return std::nullopt;
}

std::optional<std::string> handAwayFrom(host::ui::ViewController& screen)
{
    // Nothing happens when no hand is over the top, or on the two sensor screens that use it.
    if (!host::device::Handset::current().handOverTop() || dynamic_cast<PSensorTestViewController*>(&screen) ||
        dynamic_cast<ZQLightSensorViewController*>(&screen))
        return std::nullopt;
    return hand(false);
}

std::optional<std::string> judgeNoReaction(host::ui::ViewController& screen)
{
    // The first visible side-key cell with no result image, an abnormal button and a model is
    // tapped. If its tap fails, the loop tries the next such cell.
    if (auto* keys = dynamic_cast<ZQSideKeyAutoTestViewController*>(&screen)) {
        if (!keys->tableView())
            return std::nullopt;
        // The rows the table shows now (cells waiting for reuse show nothing).
        for (const auto& shown : keys->tableView()->visibleCells()) {
            auto* cell = dynamic_cast<ZQSideKeyTestCell*>(shown.get());
            if (!cell || !cell->resultImageName().empty() || !cell->abnormalBtn() || !cell->model())
                continue;
            // Named before the tap: the table reloads at once and may give this cell another row.
            const std::string key = cell->model()->name().value_or(cell->model()->code().value_or("a key"));
            if (t::tap(*cell->abnormalBtn()))
                return "no reaction from " + key + "; tap: 异常";
        }
        return std::nullopt;
    }
    // (The light sensor's screen has its verdict among the hands' own steps.)
    const bool judged = dynamic_cast<PSensorTestViewController*>(&screen) || dynamic_cast<ZQHomeButtonTestController*>(&screen) ||
                        dynamic_cast<ZQPowerBtnTestController*>(&screen);
    if (judged && shown::tap("异常"))
        return std::string("no reaction; tap: 异常");
    return std::nullopt;
}

std::optional<std::string> perform(const nlohmann::json& step)
{
    // When a step has several keys, they are tried in this order: press, hand, shake, stroke.
    if (!step.is_object())
        return std::nullopt;
    if (step.contains("press") && step["press"].is_string()) {
        // An unknown key name gives an empty string rather than nothing.
        auto done = press(step["press"].get<std::string>());
        return done;
    }
    // Any value other than "over" takes the hand away.
    if (step.contains("hand") && step["hand"].is_string())
        return hand(step["hand"].get<std::string>() == "over");
    if (step.contains("shake")) {
        host::device::Handset::current().shake();
        return std::string("shake");
    }
    if (step.contains("stroke")) {
        // All the grid's strokes are drawn in one step, and n counts the ones strokeOn reports as
        // drawn. An empty string means the top screen is not the grid or has no drawing view.
        auto* top = t::topViewController();
        auto* grid = dynamic_cast<TouchScreenTestViewController*>(top);
        if (!grid || !grid->drawview())
            return std::string();
        int n = 0;
        for (const auto& s : gridStrokes(*grid->drawview()))
            n += t::strokeOn(*grid->drawview(), s) ? 1 : 0;
        return "strokes: " + std::to_string(n);
    }
    return std::nullopt;
}

} // namespace inspection::hands
