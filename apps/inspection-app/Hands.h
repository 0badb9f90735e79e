#pragma once
// What the person does with the phone itself where a test screen asks for it: strokes along the touch
// grid's rows and columns, presses the side keys one after the other (the mute switch there and back,
// the power key to lock and unlock), the screenshot combination the hint names, a hand over the top of
// the phone and away, a shake. One action per call, so the operator keeps a person's pace.
//
// Script steps (operator file) do the same by name: {"stroke": "grid"}, {"press": "volumeUp" |
// "volumeDown" | "mute" | "power" | "home" | "screenshot"}, {"hand": "over" | "away"}, {"shake": true}.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace host::ui {
class ViewController;
}

namespace inspection::hands {

// The step-th action on this screen; nothing when the screen needs no hands (or has had them all).
std::optional<std::string> act(host::ui::ViewController& screen, int step);
// The hand over the top of the phone comes away once the sensor screen it was there for has gone (the
// light sensor passes while the hand is still over it): the next screen's front camera must see the
// scene as it is. Nothing when no hand is there or the screen still wants it.
std::optional<std::string> handAwayFrom(host::ui::ViewController& screen);
// The person's verdict where the part did not react to the hands (a dead key, a stuck sensor): the
// abnormal button of the side key whose row stayed blank, else the screen's "异常". Nothing on screens
// that judge the hands themselves (the touch grid, 3D Touch, the shake) or whose verdict is a step of the
// hands (the light sensor).
std::optional<std::string> judgeNoReaction(host::ui::ViewController& screen);
// A script step of the hands; nothing when the step is not one of them.
std::optional<std::string> perform(const nlohmann::json& step);

} // namespace inspection::hands
