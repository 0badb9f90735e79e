#pragma once
// The person at the phone: looks at what the screen shows and acts on it through the view layer's
// testing helpers, as a finger would. "auto" taps the start tile, the pass and confirm buttons of
// each screen and the first choice of each alert, and types what the phone has where a field is
// empty: the IMEI, or the serial number where the field asks for one (an iPad's) or the phone has no
// IMEI; a script file gives other actions for named screens.
//
// An alert that sends the person to the settings to do something there (switch Wi-Fi off or on, let
// the application use the location, switch the location services on) is answered with its settings
// button; in the settings the person does what it asked and comes back. Wi-Fi switched off that way is
// switched on again before the report is made.
//
// Script file (JSON):
//   {"imei": "356...", "screens": {"ScreenClass": [{"tap": "text"}, {"type": "text"}, {"alert": "title"},
//    {"wait": 1.5}, {"back": true}, {"more": true}, {"menu": "设置"}, {"open": "ZQLanguageController"},
//    {"auto": true}, {"badge": "E1001"}, and the hands' steps of Hands.h: {"stroke": "grid"}, {"press": "mute"},
//    {"hand": "over"}, {"shake": true}]}, "otherScreens": "auto", "staffNo": "E1001"}
// A "badge" step holds a badge with that number (Code 128) before the back camera; "staffNo" is the
// member of staff who confirms the operator QR code and whose badge the automatic person shows.
// "more" taps the bar's right button of the screen in front (the home screen's menu).
// A "tap" step with "row" taps the button in the table row that shows that text: {"tap": "异常", "row": "音量减键"}.
// "tapId" taps the view with that accessibility identifier; "menu" taps the screen's more-menu button and then the entry; "open" pushes a registered screen that
// no flow opens; "auto" leaves the rest of the screen to the automatic person; a step with "once": true
// is done once in the run and passed over when its screen comes back.
// On the recorder item the "auto" person taps the record button and speaks, listens to the playback
// from the loudspeaker, switches to the receiver and listens again, and taps "正常" only when both
// played the voice back audibly, else "异常".
//
// On the camera items the "auto" person looks at the live picture: one that stays dark gets the
// screen's "cannot take a picture" verdict, one without any sharp edge its "blurred" verdict. On the
// flashlight item it taps "异常" when the torch gives no light; on the charging item it plugs a charger
// in (out again when the screen goes) and taps "异常" when the phone has not started charging 5 s later.
// Where a key or a sensor does not react to the hands 5 s after the last of them, it taps "异常" (on the
// side-key item the abnormal button of the key whose row stayed blank).
//
// Screens the script does not name get the "auto" person's actions, or none with "otherScreens": "none"
// (a person who only picks the station flow and leaves the rest to the station).
// An alert is the screen "alert <its title>", the system's and the application's own question card alike
// (the station tile's damage questions: {"alert 后壳碎裂程度": [{"tap": "后壳完好 / 轻微碎裂（可进Tarvo）"}]});
// an "alert" step whose button that alert does not have leaves the alert to the automatic answer
// (several alerts share a title). The "auto" person answers a question card with the answer that says
// the phone is fine (the simulated phones are whole).
// A "wait" step waits that long from the moment it is reached. A step that cannot be done (its text is
// not on the screen, something in front takes the touch) is tried again for a few seconds, as a person
// looks for what the script names; then the person says which step and why, and the run stops. So does
// a badge the scanner refused when the script has no other badge for it.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class RecorderViewController;

namespace host::ui {
class ViewController;
}

namespace inspection {

class Operator {
public:
    enum class Mode { None, Auto, Script };

    static std::optional<Operator> fromArgument(const std::string& argument, std::string& error);

    Mode mode() const { return m_mode; }
    // What the person reads off the phone; empty when the phone has none. A script's "imei" wins.
    void setIdentity(std::string imei, std::string serialNumber);

    // One look at the screen and at most one action; now is the main clock's time in seconds, and
    // unchangedFor how long the screen has shown the same. Returns a line describing the action ("" for none).
    std::string act(double now, double unchangedFor = 0);

    // A person who waits this long in vain on the quality-check screen leaves the application and comes
    // back (the application checks again on its return), at most kMaxLeaves times in a run.
    static constexpr double kLeaveAfter = 60;
    static constexpr int kMaxLeaves = 8;

    // Where the business's servers are: a member of staff confirms the operator QR code there, as
    // the staff's own app does after scanning it (as "staffNo" of a script, or "E1001").
    void setServerURL(std::string url) { m_serverURL = std::move(url); }

    // Set once the start tile was tapped on the home screen.
    bool startedInspection() const { return m_startedInspection; }

    // Why the person cannot go on: a script step that cannot be done on the screen in front, or a badge
    // the scanner refused when there is no other to show. Empty while they can; the run stops once set.
    const std::string& cannotGoOn() const { return m_cannotGoOn; }

    // The alert in front, as the person and the terminal name it ("alert <its title>"): the system's
    // alert, or the application's own question card (the station tile's damage questions), with its view
    // so that a new alert is told from the one before. Nothing when none shows.
    struct ShownAlert {
        const void* view = nullptr;
        std::string name;
    };
    static ShownAlert alertInFront();

private:
    std::string actAuto(host::ui::ViewController* top, const std::string& name);
    // Nothing when the step does not apply to what is shown (the automatic answer then acts).
    std::optional<std::string> actScript(host::ui::ViewController* top, const std::string& name);
    std::string answerAlert();
    // The application's own question card: the answer that says the phone is fine (a forward text, the
    // damage questions' "whole"), else its first button.
    std::string answerCard();
    // One script step done on the screen in front: what was done (finished false when the step goes on
    // at the next look, as a menu's entry after its button), or nothing and why not.
    std::string performStep(const nlohmann::json& step, bool& finished, std::string& whyNot);
    // The scanner refused the badge shown to it: the person takes it away, and shows the next one the
    // script gives; with none, they cannot go on.
    std::string noticeRefusedBadge(const std::string& screen);
    // The QR authorisation screen: a veiled code is refreshed; a shown one is read off the screen and
    // confirmed by a member of staff, once per code.
    std::string authoriseAsStaff(host::ui::ViewController& screen);
    // Holds a badge with the number (Code 128) before the back camera.
    std::string showBadge(const std::string& number);
    // The recorder item: records while speaking, listens to the loudspeaker, switches, listens to the
    // receiver, and judges by what it heard.
    std::string actRecorder(RecorderViewController& screen, double now);
    // The camera items: a dark or blurred live picture gets its failure verdict; nothing for a clear one.
    std::string judgeCamera(host::ui::ViewController* top);
    std::string returnFromSettings(double now);
    // What the alert in front asks the person to do in the settings.
    enum class SettingsWish { None, WifiOff, WifiOn, LocationAccess, LocationServices };
    static SettingsWish wishOf(const std::string& message);
    // Does it on the phone; answers what was done, for the terminal.
    static std::string fulfil(SettingsWish wish);

    Mode m_mode = Mode::Auto;
    std::string m_imei;
    std::string m_serialNumber;
    nlohmann::json m_script;
    const void* m_lastScreen = nullptr;
    double m_lastActionAt = -1;
    double m_waitUntil = 0;
    std::size_t m_scriptStep = 0;
    // Script steps marked "once" that have been done ("screen#index").
    std::set<std::string> m_stepsDone;
    std::string m_lastScriptName;
    std::map<std::string, int> m_tapsOnScreen;
    // The hands' actions done on each screen shown.
    std::map<const void*, int> m_handSteps;
    // Alerts whose forward answer sent the phone to its settings, which could not help there (the
    // simulated phone's radios and permissions stay as its profile says): next time, another answer.
    std::set<std::string> m_alertsSettingsCannotHelp;
    std::string m_lastAlertTitle;
    // Alerts (title and message) answered forward before: back again, that answer did not help.
    std::set<std::string> m_alertsAnsweredForward;
    SettingsWish m_pendingWish = SettingsWish::None;
    // Alerts (title and message) whose wish was done once.
    std::set<std::string> m_wishesDone;
    std::size_t m_settingsVisits = 0;
    double m_inSettingsSince = -1;
    bool m_startedInspection = false;
    // Set when the person switched Wi-Fi off in the settings for the application.
    bool m_switchedWifiOff = false;
    bool m_othersUntouched = false;
    int m_leaves = 0;
    std::string m_serverURL;
    std::string m_staffNo = "E1001";
    std::string m_confirmedCode;
    bool m_showingBadge = false;
    std::string m_badgeShown;
    // Since when (the phone's time) the script's next step could not be done; -1 while steps go. A
    // person looks for a moment (a screen may still be filling) before saying what they cannot do.
    double m_stepFailingSince = -1;
    static constexpr double kStepPatience = 5;
    std::string m_cannotGoOn;
    // The charging item's screen while the charger is in, and since when.
    const void* m_chargerScreen = nullptr;
    double m_chargerPluggedAt = 0;
    // How long a person waits for a plugged-in phone to show that it charges.
    static constexpr double kChargeWait = 5;
    // How long a person watches a screen that did not react to the keys or the hand before calling
    // the part broken.
    static constexpr double kNoReactionWait = 5;
    // The recorder item, on the screen in front.
    enum class Listening { Nothing, Loudspeaker, Receiver };
    Listening m_listening = Listening::Nothing;
    double m_now = 0;
    double m_listenUntil = 0;
    bool m_heardLoudspeaker = false;
    bool m_heardReceiver = false;
};

} // namespace inspection
