#include "Operator.h"

#include "Hands.h"
#include "ShownText.h"

#include "app/manualtests/ChargerTestViewController.h"
#include "app/manualtests/FlashlightViewController.h"
#include "app/manualtests/FrontCameraTestViewController.h"
#include "app/manualtests/RecorderViewController.h"
#include "app/manualtests/ZQCameraTestViewController.h"
#include "app/sharedui/KelvoAlertView_.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/shell/ZQAuthQrcodeViewController.h"
#include "app/shell/ZQHomeController.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/ClassRegistry.h"
#include "host/media/CaptureMetadataOutput.h"
#include "host/device/Handset.h"
#include "host/foundation/FileManager.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/Renderer.h"
#include "host/ui/TableViewCell.h"
#include "host/ui/TextField.h"
#include "host/ui/testing/Testing.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

namespace inspection {

namespace t = host::ui::testing;

namespace {

// What a person reads as "go on" or "it works" on a screen, in the order they would prefer it (the
// application's source texts: the screen shows them in its language, see ShownText.h).
const std::vector<std::string> kForwardTexts = {
    "正常", "拍照正常", "通过", "是", "有", "开始检测", "开始质检", "继续检测", "提交", "提交报告", "生成报告", "完成",
    "确定", "确认", "知道了", "好的", "下一步", "跳过", "PASS", "Pass", "OK", "Yes",
};

// Screens where the operator has nothing to do but wait.
bool waitsOnItsOwn(const std::string& name)
{
    return name == "SplashViewController" || name == "TestReportResultViewController";
}

// The buttons of an alert that send the person to the settings.
const std::vector<std::string> kSettingsTexts = {"去设置", "去打开"};

// Whether a text on the screen is one of the texts, in the form the screen shows it.
bool isOneOf(std::string_view onScreen, const std::vector<std::string>& sources)
{
    return std::any_of(sources.begin(), sources.end(), [&](const auto& source) { return shown::is(onScreen, source); });
}

bool isTappable(host::ui::View& view)
{
    return t::isVisible(view) && view.isUserInteractionEnabled();
}

// A short phrase as the microphones hear it: a voiced sound (150 Hz with its overtones) whose
// loudness rises and falls syllable by syllable, for as long as the screen lets one record.
std::vector<float> phrase(double seconds, double rate)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double w = 2 * std::numbers::pi * 150 * t;
        const double syllables = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t);
        samples[i] = static_cast<float>(syllables * (0.2 * std::sin(w) + 0.1 * std::sin(2 * w) + 0.05 * std::sin(3 * w)));
    }
    return samples;
}

// How long a person listens to a playback, and the loudness (RMS) above which they hear the voice
// rather than the hiss of a recording of nothing.
constexpr double kListenSeconds = 2.0;
constexpr double kAudibleLevel = 0.02;

double playedLevel(const char* output)
{
    const auto levels = host::device::Handset::current().playedAudioLevels();
    const auto it = levels.find(output);
    return it == levels.end() ? 0 : it->second;
}

// What a person makes of a camera's live picture: nothing comes through (dark), no edge anywhere
// (soft: a lens out of focus or smeared), or a clear picture.
enum class PreviewLook { Clear, Dark, Soft };

PreviewLook lookAt(host::ui::View& preview)
{
    // At one pixel per point, as an eye at reading distance resolves it.
    const auto picture = host::ui::Renderer::renderView(preview, 1.0, true);
    if (picture.isNull())
        return PreviewLook::Clear;
    double lumaSum = 0;
    std::size_t pixels = 0, edges = 0, pairs = 0;
    std::vector<int> row(static_cast<std::size_t>(picture.width())), above;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto px = picture.pixel(x, y);
            const int luma = (299 * px.r + 587 * px.g + 114 * px.b) / 1000;
            row[static_cast<std::size_t>(x)] = luma;
            lumaSum += luma;
            ++pixels;
            // A step a person sees as an edge: far more than a soft picture's gentle slopes.
            if (x > 0) {
                ++pairs;
                edges += std::abs(luma - row[static_cast<std::size_t>(x) - 1]) > 48;
            }
            if (!above.empty()) {
                ++pairs;
                edges += std::abs(luma - above[static_cast<std::size_t>(x)]) > 48;
            }
        }
        above = row;
    }
    if (pixels == 0 || lumaSum / static_cast<double>(pixels) < 12)
        return PreviewLook::Dark;
    return static_cast<double>(edges) < 0.002 * static_cast<double>(pairs) ? PreviewLook::Soft : PreviewLook::Clear;
}

// The application's own question card in front (it shows in a window of its own over the screen).
KelvoAlertView_* shownCard()
{
    for (auto* card : t::findAll<KelvoAlertView_>())
        if (t::isVisible(*card))
            return card;
    return nullptr;
}

// The button of the card in front with that title.
host::ui::Button* cardButton(const std::string& title)
{
    if (auto* card = shownCard())
        for (auto* button : card->buttons())
            if (button->titleLabel() && shown::is(button->titleLabel()->text(), title))
                return button;
    return nullptr;
}

} // namespace

Operator::ShownAlert Operator::alertInFront()
{
    if (auto* alert = t::visibleAlert())
        return {alert, "alert " + alert->alertTitle()};
    if (auto* card = shownCard())
        return {card, "alert " + (card->titleLab() ? card->titleLab()->text() : std::string())};
    return {};
}

std::optional<Operator> Operator::fromArgument(const std::string& argument, std::string& error)
{
    Operator op;
    if (argument == "auto") {
        op.m_mode = Mode::Auto;
        return op;
    }
    if (argument == "none") {
        op.m_mode = Mode::None;
        return op;
    }
    auto text = host::FileManager::readString(argument);
    if (!text) {
        error = "cannot read the operator script " + argument;
        return std::nullopt;
    }
    auto script = nlohmann::json::parse(*text, nullptr, false);
    if (!script.is_object() || (script.contains("screens") && !script["screens"].is_object())) {
        error = "the operator script is not a JSON object with \"screens\": " + argument;
        return std::nullopt;
    }
    op.m_mode = Mode::Script;
    op.m_script = std::move(script);
    if (op.m_script.contains("imei") && op.m_script["imei"].is_string())
        op.m_imei = op.m_script["imei"].get<std::string>();
    if (op.m_script.contains("staffNo") && op.m_script["staffNo"].is_string())
        op.m_staffNo = op.m_script["staffNo"].get<std::string>();
    if (op.m_script.contains("otherScreens")) {
        const auto& others = op.m_script["otherScreens"];
        if (others != "auto" && others != "none") {
            error = "\"otherScreens\" is \"auto\" or \"none\": " + argument;
            return std::nullopt;
        }
        op.m_othersUntouched = others == "none";
    }
    return op;
}

void Operator::setIdentity(std::string imei, std::string serialNumber)
{
    if (m_imei.empty())
        m_imei = std::move(imei);
    m_serialNumber = std::move(serialNumber);
}

std::string Operator::act(double now, double unchangedFor)
{
    if (m_mode == Mode::None || !m_cannotGoOn.empty())
        return {};
    m_now = now;
    // A phone the person locked (the power key's test) is unlocked again after a moment.
    if (auto& phone = host::device::Handset::current(); phone.isLocked()) {
        if (m_lastActionAt >= 0 && now - m_lastActionAt < 0.8)
            return {};
        m_lastActionAt = now;
        phone.setLocked(false);
        return "unlock the phone";
    }
    // Away from the application (in the settings it opened) the person touches nothing of it.
    if (host::device::Handset::current().applicationState() == host::device::ApplicationState::Background)
        return returnFromSettings(now);
    // A refusal is seen at once, while the person waits too.
    if (m_showingBadge) {
        auto* shown = t::topViewController();
        if (auto refused = noticeRefusedBadge(shown ? t::screenName(*shown) : std::string()); !refused.empty()) {
            m_lastActionAt = now;
            return refused;
        }
    }
    // A person needs a moment between two touches, and nothing is touched while the overlay blocks.
    if (now < m_waitUntil || (m_lastActionAt >= 0 && now - m_lastActionAt < 0.8))
        return {};
    auto hud = t::hudState();
    if (hud.visible && hud.kind == host::ui::HUDKind::Activity)
        return {};
    if (host::ui::Application::shared().isTransitionPending())
        return {};
    auto* top = t::topViewController();
    const std::string name = top ? t::screenName(*top) : std::string();
    // The badge goes back into the pocket once the scanner is gone.
    if (m_showingBadge && name != "ScanCodeViewController" && name != "ManualCodeViewController") {
        host::device::Handset::current().capture().takeAwayCode(host::device::CameraPosition::Back);
        m_showingBadge = false;
    }
    // The charger comes out once its item is done.
    if (m_chargerScreen && top != m_chargerScreen) {
        host::device::Handset::current().unplugCharger();
        m_chargerScreen = nullptr;
    }
    if (top != m_lastScreen) {
        m_lastScreen = top;
        m_handSteps.erase(top);
        m_scriptStep = 0;
        m_stepFailingSince = -1;
        m_listening = Listening::Nothing;
        // A person looks at a new screen before touching it (and its picture is taken meanwhile).
        m_waitUntil = std::max(m_waitUntil, now + 1.0);
        return {};
    }
    // Waiting in vain for an automatic item: out of the application and back.
    if (m_mode != Mode::None && !m_othersUntouched && name == "ZQQualityCheckController" && !t::visibleAlert() &&
        unchangedFor >= kLeaveAfter &&
        m_leaves < kMaxLeaves && now - m_lastActionAt >= kLeaveAfter) {
        ++m_leaves;
        m_lastActionAt = now;
        m_pendingWish = SettingsWish::None;
        auto& handset = host::device::Handset::current();
        handset.enterBackground();
        handset.enterForeground();
        return "left the application and came back";
    }
    std::optional<std::string> scripted;
    // An alert in front is a screen of its own for the script, its steps counted from its showing.
    const auto alert = alertInFront();
    const std::string scriptName = alert.view ? alert.name : name;
    if (scriptName != m_lastScriptName) {
        m_lastScriptName = scriptName;
        m_scriptStep = 0;
        m_stepFailingSince = -1;
    }
    if (m_mode == Mode::Script && m_script.contains("screens") && m_script["screens"].contains(scriptName))
        scripted = actScript(top, scriptName);
    std::string done = scripted ? *scripted : m_othersUntouched ? std::string() : actAuto(top, name);
    if (!done.empty()) {
        m_lastActionAt = now;
        // Only an alert's answer that sent the phone to the settings counts against that alert.
        if (done.rfind("alert: ", 0) != 0)
            m_lastAlertTitle.clear();
    }
    return done;
}

std::string Operator::returnFromSettings(double now)
{
    // The application sent the phone to its settings (to switch a radio on, to grant a permission):
    // the person looks there a moment and comes back to the application.
    auto& handset = host::device::Handset::current();
    const auto opened = handset.openedURLs().size();
    if (opened == m_settingsVisits) {
        m_inSettingsSince = -1;
        return {};
    }
    if (m_inSettingsSince < 0)
        m_inSettingsSince = now;
    if (now - m_inSettingsSince < 2.0)
        return {};
    m_settingsVisits = opened;
    m_inSettingsSince = -1;
    const auto wish = std::exchange(m_pendingWish, SettingsWish::None);
    std::string done;
    if (wish != SettingsWish::None)
        done = fulfil(wish) + " in the settings, ";
    if (wish == SettingsWish::WifiOff)
        m_switchedWifiOff = true;
    else if (!m_lastAlertTitle.empty())
        m_alertsSettingsCannotHelp.insert(m_lastAlertTitle);
    m_lastActionAt = now;
    handset.returnFromSettings();
    return done + "back from the settings";
}

Operator::SettingsWish Operator::wishOf(const std::string& message)
{
    // The alerts' messages as the application writes them.
    if (shown::says(message, "必须关闭wifi，使用移动网络检测这一项"))
        return SettingsWish::WifiOff;
    if (shown::says(message, "请先打开WIFI，并连接热点"))
        return SettingsWish::WifiOn;
    if (shown::says(message, "请在\"设置-隐私\"选项中，开启手机的定位功能，并允许%@访问你的位置"))
        return SettingsWish::LocationServices;
    if (shown::says(message, "请在\"设置-隐私-定位服务\"选项中，允许%@访问你的位置，立刻开启"))
        return SettingsWish::LocationAccess;
    return SettingsWish::None;
}

std::string Operator::fulfil(SettingsWish wish)
{
    auto& handset = host::device::Handset::current();
    const bool authorised = handset.locationAuthorization() == host::device::kLocationAuthorizedAlways ||
                            handset.locationAuthorization() == host::device::kLocationAuthorizedWhenInUse;
    switch (wish) {
    case SettingsWish::WifiOff:
        handset.setWifiEnabled(false);
        return "Wi-Fi off";
    case SettingsWish::WifiOn:
        handset.setWifiEnabled(true);
        return "Wi-Fi on";
    case SettingsWish::LocationServices:
        handset.setLocationServicesEnabled(true);
        if (!authorised)
            handset.setLocationAccess(host::device::kLocationAuthorizedWhenInUse);
        return "location services on";
    case SettingsWish::LocationAccess:
        handset.setLocationAccess(host::device::kLocationAuthorizedWhenInUse);
        return "location access granted";
    case SettingsWish::None:
        break;
    }
    return {};
}

std::string Operator::answerAlert()
{
    auto* alert = t::visibleAlert();
    if (!alert || alert->actions().empty())
        return {};
    const std::string alertTitle = alert->alertTitle();
    const std::string alertText = alertTitle + "\n" + alert->message();
    // An alert that asks for something the person can do in the settings: go there and do it.
    // Back after its wish was done: the settings could not help it, it gets the other answer.
    if (const auto wish = wishOf(alertText); wish != SettingsWish::None && !m_wishesDone.count(alertText)) {
        for (const auto& action : alert->actions()) {
            if (!isOneOf(action->title(), kSettingsTexts))
                continue;
            const std::string title = action->title();
            if (!t::tapAlertAction(title))
                break;
            m_pendingWish = wish;
            m_wishesDone.insert(alertText);
            m_lastAlertTitle = alertTitle;
            return "alert: " + title;
        }
    }
    const bool avoidForward = m_alertsSettingsCannotHelp.count(alertTitle) > 0 || m_alertsAnsweredForward.count(alertText) > 0;
    std::string title;
    for (const auto& action : alert->actions()) {
        const bool forward = isOneOf(action->title(), kForwardTexts);
        if (forward != avoidForward) {
            title = action->title();
            break;
        }
    }
    if (title.empty())
        title = alert->actions().front()->title();
    if (!t::tapAlertAction(title))
        return {};
    m_lastAlertTitle = alertTitle;
    if (isOneOf(title, kForwardTexts))
        m_alertsAnsweredForward.insert(alertText);
    return "alert: " + title;
}

std::string Operator::answerCard()
{
    auto* card = shownCard();
    if (!card)
        return {};
    const auto buttons = card->buttons();
    if (buttons.empty())
        return {};
    // The answer that says all is well: a forward text, or the first (on the damage questions the
    // phone is whole, as every simulated phone is).
    host::ui::Button* answer = buttons.front();
    for (auto* button : buttons) {
        const std::string title = button->titleLabel() ? button->titleLabel()->text() : std::string();
        if (std::find(kForwardTexts.begin(), kForwardTexts.end(), title) != kForwardTexts.end()) {
            answer = button;
            break;
        }
    }
    const std::string title = answer->titleLabel() ? answer->titleLabel()->text() : std::string();
    return t::tapShown(*answer) ? "tap: " + title : std::string();
}

std::string Operator::noticeRefusedBadge(const std::string& screen)
{
    // The scanner says why it refused in its error overlay ("code:...\nreason:...").
    const auto hud = t::hudState();
    if (screen != "ScanCodeViewController" || !hud.visible || hud.kind != host::ui::HUDKind::Error)
        return {};
    std::string reason = hud.status;
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    host::device::Handset::current().capture().takeAwayCode(host::device::CameraPosition::Back);
    m_showingBadge = false;
    const std::string refused =
        "the scanner refused the badge " + m_badgeShown + (reason.empty() ? "" : " (" + reason + ")");
    // Another badge later in the script for this screen is the person's next try.
    bool another = false;
    if (m_mode == Mode::Script && m_script.contains("screens") && m_script["screens"].contains(screen) &&
        m_script["screens"][screen].is_array()) {
        const auto& steps = m_script["screens"][screen];
        for (std::size_t i = m_scriptStep; i < steps.size(); ++i)
            another = another || (steps[i].is_object() && steps[i].contains("badge"));
    }
    if (!another)
        m_cannotGoOn = refused + ", and the operator has no other badge to show";
    return refused + "; takes it away";
}

std::string Operator::actAuto(host::ui::ViewController* top, const std::string& name)
{
    if (auto answered = answerAlert(); !answered.empty())
        return answered;
    // A question card of the application: nothing else is touched while it shows.
    if (shownCard())
        return answerCard();
    if (!top || waitsOnItsOwn(name))
        return {};
    if (auto away = hands::handAwayFrom(*top))
        return *away;
    if (t::screenName(*top) == "ZQAuthQrcodeViewController")
        return authoriseAsStaff(*top);
    // The scanner wants the operator's badge before the back camera.
    if (t::screenName(*top) == "ScanCodeViewController")
        return m_showingBadge ? std::string() : showBadge(m_staffNo);
    if (auto* home = dynamic_cast<ZQHomeController*>(top)) {
        if (m_startedInspection || !home->functionView())
            return {};
        m_startedInspection = true;
        t::tapItem(*home->functionView(), {0, 0});
        return "tap: " + (home->viewModel()->functionItems().empty() ? std::string("tile 1")
                                                                       : home->viewModel()->functionItems()[0]->title);
    }
    if (auto* recorder = dynamic_cast<RecorderViewController*>(top))
        return actRecorder(*recorder, m_now);
    if (auto judged = judgeCamera(top); !judged.empty())
        return judged;
    // The charging item: the person plugs a charger in, and the screen passes by itself when the phone
    // charges; one that still waits a while later gets "异常".
    if (dynamic_cast<ChargerTestViewController*>(top)) {
        if (m_chargerScreen != top) {
            m_chargerScreen = top;
            m_chargerPluggedAt = m_now;
            host::device::Handset::current().plugCharger();
            return "plugs in the charger";
        }
        if (m_now - m_chargerPluggedAt < kChargeWait)
            return {};
        return shown::tap("异常") ? "the phone does not charge; tap: 异常" : std::string();
    }
    // The flashlight item: the person looks at the back of the phone for the torch's light.
    if (dynamic_cast<FlashlightViewController*>(top) &&
        !host::device::Handset::current().capture().torchLights(host::device::CameraPosition::Back) && shown::tap("异常"))
        return "no light from the torch; tap: 异常";
    // The phone itself first where the screen asks for hands (strokes, keys, a hand, a shake).
    int& handSteps = m_handSteps[top];
    if (auto done = hands::act(*top, handSteps)) {
        ++handSteps;
        if (*done == "wait") {
            m_waitUntil = m_now + 1.0;
            return {};
        }
        return *done;
    }
    // Everything done with the hands and the screen still waits: the part does not react.
    if (handSteps > 0 && m_now - m_lastActionAt >= kNoReactionWait)
        if (auto judged = hands::judgeNoReaction(*top))
            return *judged;
    // An empty field asks for something: the phone's identity is what screens ask the operator to
    // type. A field that asks for the serial number ("SN") gets it; any other the IMEI, or the
    // serial number on a phone without one.
    for (auto* field : t::findAll<host::ui::TextField>()) {
        if (!isTappable(*field) || !field->text().empty())
            continue;
        const bool asksSerial = field->placeholder().find("SN") != std::string::npos;
        const std::string& text = asksSerial && !m_serialNumber.empty() ? m_serialNumber
                                  : !m_imei.empty()                     ? m_imei
                                                                        : m_serialNumber;
        if (text.empty())
            continue;
        if (t::type(*field, text)) {
            t::pressReturn(*field);
            return "type: " + text;
        }
    }
    // The forward buttons, a few taps per screen so a screen that ignores them cannot hold the run.
    int& taps = m_tapsOnScreen[name];
    if (taps >= 12)
        return {};
    for (const auto& text : kForwardTexts) {
        for (auto* view : shown::findAll(text)) {
            if (!isTappable(*view))
                continue;
            // Wi-Fi was switched off for the mobile data test: the person puts the phone back on the
            // site's network before the report is sent (a phone whose modem passes nothing could not
            // send it otherwise).
            if (text == std::string_view("生成报告") && m_switchedWifiOff) {
                auto& handset = host::device::Handset::current();
                m_switchedWifiOff = false;
                if (!handset.wifiEnabled()) {
                    handset.enterBackground();
                    handset.setWifiEnabled(true);
                    handset.enterForeground();
                    return "Wi-Fi on again in the settings, back from the settings";
                }
            }
            // Said as the screen shows it (in capitals, in another language).
            const std::string onScreen = t::textOf(*view);
            if (t::tap(*view)) {
                ++taps;
                return "tap: " + onScreen;
            }
        }
    }
    return {};
}

std::string Operator::actRecorder(RecorderViewController& screen, double now)
{
    auto& phone = host::device::Handset::current();
    if (screen.recorderStatus() == 0) {
        if (!screen.recordBtn() || !isTappable(*screen.recordBtn()))
            return {};
        const std::string title = screen.recordBtn()->titleLabel()->text();
        if (!t::tap(*screen.recordBtn()))
            return {};
        // Nothing played before counts: the person listens from here on.
        phone.resetPlayedAudioLevels();
        phone.speakIntoRoom(phrase(2.5, 44100), 44100);
        m_heardLoudspeaker = m_heardReceiver = false;
        return "tap: " + title + ", speak";
    }
    if (screen.recorderStatus() == 1)
        return {}; // speaking; the screen stops by itself
    if (!screen.hasShowResultBtn()) {
        if (m_listening != Listening::Loudspeaker) {
            m_listening = Listening::Loudspeaker;
            m_listenUntil = now + kListenSeconds;
            return {};
        }
        if (now < m_listenUntil || !screen.assistButton() || !isTappable(*screen.assistButton()))
            return {};
        m_heardLoudspeaker = playedLevel(host::device::kAudioPortSpeaker) > kAudibleLevel;
        const std::string title = screen.assistButton()->label()->text();
        phone.resetPlayedAudioLevels();
        if (!t::tap(*screen.assistButton()))
            return {};
        m_listening = Listening::Receiver;
        m_listenUntil = now + kListenSeconds;
        return std::string("heard ") + (m_heardLoudspeaker ? "the voice" : "nothing") + " from the loudspeaker; tap: " + title;
    }
    if (m_listening != Listening::Receiver || now < m_listenUntil)
        return {};
    m_heardReceiver = playedLevel(host::device::kAudioPortReceiver) > kAudibleLevel;
    const bool normal = m_heardLoudspeaker && m_heardReceiver;
    const auto& button = normal ? screen.normalButton() : screen.button();
    const std::string title = button ? t::textOf(*button) : std::string();
    if (!button || !isTappable(*button) || !t::tap(*button))
        return {};
    m_listening = Listening::Nothing;
    return std::string("heard ") + (m_heardReceiver ? "the voice" : "nothing") + " from the receiver; tap: " + title;
}

std::string Operator::judgeCamera(host::ui::ViewController* top)
{
    // The camera screens: the person looks at the live picture and picks the verdict it deserves;
    // a clear picture gets the screen's pass like any other screen.
    std::shared_ptr<host::ui::View> preview;
    const char* dark = nullptr;
    const char* soft = nullptr;
    if (auto* rear = dynamic_cast<ZQCameraTestViewController*>(top)) {
        preview = rear->mPlaceholderView.lock();
        dark = "无法拍照";
        soft = "模糊或抖动";
    } else if (auto* front = dynamic_cast<FrontCameraTestViewController*>(top)) {
        preview = front->mPlaceHolderView();
        dark = "无法打开/报错";
        soft = "模糊/抖动";
    }
    if (!preview)
        return {};
    const auto look = lookAt(*preview);
    if (look == PreviewLook::Clear)
        return {};
    const std::string verdict = look == PreviewLook::Dark ? dark : soft;
    if (!shown::tap(verdict))
        return {};
    return std::string(look == PreviewLook::Dark ? "the picture stays dark" : "the picture is blurred") + "; tap: " + verdict;
}

std::optional<std::string> Operator::actScript(host::ui::ViewController*, const std::string& name)
{
    const auto& steps = m_script["screens"][name];
    if (!steps.is_array() || m_scriptStep >= steps.size())
        return std::string();
    const auto& step = steps[m_scriptStep];
    if (step.contains("alert") && step["alert"].is_string()) {
        auto* alert = t::visibleAlert();
        const auto text = step["alert"].get<std::string>();
        const bool has = (alert && std::any_of(alert->actions().begin(), alert->actions().end(),
                                               [&](const auto& action) { return shown::is(action->title(), text); })) ||
                         cardButton(text);
        if (!has)
            return std::nullopt;
    }
    // The rest of this screen is the automatic person's (a script that does one thing on a screen the
    // run passes again, e.g. the home screen after a restart).
    if (step.contains("auto"))
        return std::nullopt;
    // A step done once in the run is passed over when the screen comes back.
    const std::string stepKey = name + "#" + std::to_string(m_scriptStep);
    if (step.value("once", false) && m_stepsDone.count(stepKey)) {
        ++m_scriptStep;
        return actScript(nullptr, name);
    }
    std::string whyNot;
    bool finished = true;
    std::string done = performStep(step, finished, whyNot);
    if (!done.empty()) {
        m_stepFailingSince = -1;
        if (finished) {
            ++m_scriptStep;
            m_stepsDone.insert(stepKey);
        }
        return done;
    }
    // Not possible now: the person looks again for a moment (a screen may still be filling), then says
    // which step they cannot do and why.
    if (m_stepFailingSince < 0)
        m_stepFailingSince = m_now;
    if (m_now - m_stepFailingSince >= kStepPatience)
        m_cannotGoOn = "cannot do step " + std::to_string(m_scriptStep + 1) + " of the script for " + name + ", " +
                       step.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ": " + whyNot;
    return std::string();
}

std::string Operator::performStep(const nlohmann::json& step, bool& finished, std::string& whyNot)
{
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    if (step.contains("menu") && step["menu"].is_string()) {
        // The screen's more-menu: its button first, the entry once the menu shows.
        auto text = step["menu"].get<std::string>();
        if (!t::visibleMenu()) {
            finished = false;
            auto* base = dynamic_cast<ZQBaseViewController*>(t::topViewController());
            if (base && base->rightBtn() && t::tap(*base->rightBtn()))
                return "tap: more-menu";
            whyNot = "the screen has no menu button to tap";
            return {};
        }
        if (shown::tapMenuItem(text))
            return "menu: " + text;
        whyNot = "the menu has no entry " + quoted(text);
        return {};
    }
    if (step.contains("open") && step["open"].is_string()) {
        // A screen that no flow opens, made by its registered class name and pushed.
        auto className = step["open"].get<std::string>();
        auto screen = host::ClassRegistry::shared().create<host::ui::ViewController>(className);
        auto* nav = t::topNavigationController();
        if (!screen || !nav) {
            whyNot = !screen ? className + " is not in this build" : "no navigation stack to push it on";
            return {};
        }
        nav->pushViewController(screen, true);
        return "open: " + className;
    }
    if (auto done = hands::perform(step)) {
        if (done->empty())
            whyNot = "the screen gives the hands nothing to do";
        return *done;
    }
    if (step.contains("wait") && step["wait"].is_number()) {
        m_waitUntil = m_now + step["wait"].get<double>();
        return "wait";
    }
    if (step.contains("tapId") && step["tapId"].is_string()) {
        // A control known by its accessibility identifier (a button whose title is drawn by a label of
        // its own is not found by its text).
        auto id = step["tapId"].get<std::string>();
        auto* view = t::findById(id);
        if (view && t::tapShown(*view))
            return "tap: " + id;
        whyNot = view ? "something in front of it takes the touch" : "nothing with that identifier on the screen";
        return {};
    }
    if (step.contains("badge") && step["badge"].is_string())
        return showBadge(step["badge"].get<std::string>());
    if (step.contains("tap") && step["tap"].is_string()) {
        auto text = step["tap"].get<std::string>();
        // The button of one table row: the row that shows the "row" text (each side key's own "异常").
        if (step.contains("row") && step["row"].is_string()) {
            const auto row = step["row"].get<std::string>();
            whyNot = "no row shows " + quoted(row);
            for (auto* cell : t::findAll<host::ui::TableViewCell>()) {
                if (shown::findAll(row, cell).empty())
                    continue;
                const auto buttons = shown::findAll(text, cell);
                auto* button = buttons.empty() ? nullptr : buttons.front();
                if (button && t::tapShown(*button))
                    return "tap: " + text + " in the row " + row;
                whyNot = button ? "something in front of it takes the touch"
                                : "the row " + quoted(row) + " shows no " + quoted(text);
            }
            return {};
        }
        // A text on a button, a row or a tile (in the form the screen shows it): the finger goes where it shows.
        const auto views = shown::findAll(text);
        auto* view = views.empty() ? nullptr : views.front();
        if (view && t::tapShown(*view))
            return "tap: " + text;
        whyNot = view ? "something in front of it takes the touch" : "the screen shows no such text";
        return {};
    }
    if (step.contains("alert") && step["alert"].is_string()) {
        auto text = step["alert"].get<std::string>();
        auto* button = cardButton(text);
        if (button ? t::tapShown(*button) : shown::tapAlertAction(text))
            return "alert: " + text;
        whyNot = "the alert has no button " + quoted(text);
        return {};
    }
    if (step.contains("type") && step["type"].is_string()) {
        auto text = step["type"].get<std::string>();
        for (auto* field : t::findAll<host::ui::TextField>())
            if (isTappable(*field) && t::type(*field, text)) {
                t::pressReturn(*field);
                return "type: " + text;
            }
        whyNot = "no field to type into";
        return {};
    }
    if (step.contains("more")) {
        // The bar's right button (the home screen's menu): a picture without a text to tap by.
        auto* base = dynamic_cast<ZQBaseViewController*>(t::topViewController());
        if (base && base->rightBtn() && t::tap(*base->rightBtn()))
            return "more";
        whyNot = "the screen has no menu button to tap";
        return {};
    }
    if (step.contains("back")) {
        if (auto* nav = t::topNavigationController(); nav && nav->viewControllers().size() > 1) {
            nav->popViewController(true);
            return "back";
        }
        whyNot = "there is no screen to go back to";
        return {};
    }
    whyNot = "not a step the operator knows";
    return {};
}

std::string Operator::authoriseAsStaff(host::ui::ViewController& top)
{
    auto* screen = dynamic_cast<ZQAuthQrcodeViewController*>(&top);
    if (!screen || screen->state() == ZQAuthQrcodeViewController::State::Authorised ||
        screen->state() == ZQAuthQrcodeViewController::State::Refreshing)
        return {};
    if (screen->state() == ZQAuthQrcodeViewController::State::Paused)
        return shown::tap("刷新二维码") ? "tap: 刷新二维码" : std::string();
    // The member of staff scans what the screen shows.
    auto picture = t::screenshot();
    if (picture.isNull() || picture.format() != host::ui::Image::Format::ARGB32)
        return {};
    std::string code;
    for (const auto& object : host::media::CaptureMetadataOutput::scan(picture.data(), picture.width(), picture.height(),
                                                                      picture.stride()))
        if (object.type == host::media::kMetadataObjectTypeQRCode)
            code = object.stringValue;
    if (code.empty() || code == m_confirmedCode || m_serverURL.empty())
        return {};
    m_confirmedCode = code;
    httplib::Client client(m_serverURL);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto reply = client.Post("/opt-app-service/app-authorization/qr-code/confirm",
                             nlohmann::json{{"data", code}, {"employeeNo", m_staffNo}}.dump(), "application/json");
    if (!reply)
        return "staff " + m_staffNo + " scanned the code; the confirmation did not reach the server";
    auto answer = nlohmann::json::parse(reply->body, nullptr, false);
    const int result = answer.is_object() ? answer.value("code", -1) : -1;
    return "staff " + m_staffNo + " scanned the code and confirmed it: " +
           (result == 200 ? std::string("authorised") : "refused (" + std::to_string(result) + ")");
}

std::string Operator::showBadge(const std::string& number)
{
    host::device::Handset::current().capture().holdCode(host::device::CameraPosition::Back, number,
                                                        host::device::HandsetCapture::CodeSymbology::Code128);
    m_showingBadge = true;
    m_badgeShown = number;
    return "shows the badge " + number + " (Code 128) to the camera";
}

} // namespace inspection
