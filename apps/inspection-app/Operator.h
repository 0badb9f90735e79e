#pragma once
// The person at the phone: looks at what the screen shows and acts on it through the view layer's
// testing helpers, as a finger would. "auto" taps the start tile, the pass and confirm buttons of
// each screen and the first choice of each alert, and types the profile's IMEI where a field is
// empty; a script file gives other actions for named screens.
//
// Script file (JSON):
//   {"imei": "356...", "screens": {"ScreenClass": [{"tap": "text"}, {"type": "text"}, {"alert": "title"},
//    {"wait": 1.5}, {"back": true}]}}
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {
class ViewController;
}

namespace inspection {

class Operator {
public:
    enum class Mode { None, Auto, Script };

    static std::optional<Operator> fromArgument(const std::string& argument, std::string& error);

    Mode mode() const { return m_mode; }
    void setImei(std::string imei) { m_imei = std::move(imei); }

    // One look at the screen and at most one action; now is the main clock's time in seconds.
    // Returns a line describing the action ("" for none).
    std::string act(double now);

    // Set once the start tile was tapped on the home screen.
    bool startedInspection() const { return m_startedInspection; }

private:
    std::string actAuto(host::ui::ViewController* top, const std::string& name);
    std::string actScript(host::ui::ViewController* top, const std::string& name);

    Mode m_mode = Mode::Auto;
    std::string m_imei;
    nlohmann::json m_script;
    const void* m_lastScreen = nullptr;
    double m_lastActionAt = -1;
    double m_waitUntil = 0;
    std::size_t m_scriptStep = 0;
    std::map<std::string, int> m_tapsOnScreen;
    bool m_startedInspection = false;
};

} // namespace inspection
