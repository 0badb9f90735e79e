#include "Operator.h"

#include "app/shell/ZQHomeController.h"
#include "host/device/Handset.h"
#include "host/foundation/FileManager.h"
#include "host/ui/AlertController.h"
#include "host/ui/Application.h"
#include "host/ui/Button.h"
#include "host/ui/TextField.h"
#include "host/ui/testing/Testing.h"

#include <algorithm>

namespace inspection {

namespace t = host::ui::testing;

namespace {

// What a person reads as "go on" or "it works" on a screen, in the order they would prefer it.
const std::vector<std::string> kForwardTexts = {
    "正常", "通过", "是", "有", "开始检测", "开始质检", "继续检测", "提交", "提交报告", "生成报告", "完成",
    "确定", "确认", "知道了", "好的", "下一步", "跳过", "PASS", "Pass", "OK", "Yes",
};

// Screens where the operator has nothing to do but wait.
bool waitsOnItsOwn(const std::string& name)
{
    return name == "SplashViewController" || name == "TestReportResultViewController";
}

bool isTappable(host::ui::View& view)
{
    return t::isVisible(view) && view.isUserInteractionEnabled();
}

} // namespace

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

std::string Operator::act(double now)
{
    if (m_mode == Mode::None)
        return {};
    // Away from the application (in the settings it opened) the person touches nothing of it.
    if (host::device::Handset::current().applicationState() == host::device::ApplicationState::Background)
        return returnFromSettings(now);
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
    if (top != m_lastScreen) {
        m_lastScreen = top;
        m_scriptStep = 0;
        // A person looks at a new screen before touching it (and its picture is taken meanwhile).
        m_waitUntil = std::max(m_waitUntil, now + 1.0);
        return {};
    }
    std::string done;
    if (m_mode == Mode::Script && m_script.contains("screens") && m_script["screens"].contains(name))
        done = actScript(top, name);
    else if (!m_othersUntouched)
        done = actAuto(top, name);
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
    if (!m_lastAlertTitle.empty())
        m_alertsSettingsCannotHelp.insert(m_lastAlertTitle);
    m_lastActionAt = now;
    handset.returnFromSettings();
    return "back from the settings";
}

std::string Operator::answerAlert()
{
    auto* alert = t::visibleAlert();
    if (!alert || alert->actions().empty())
        return {};
    const std::string alertTitle = alert->alertTitle();
    const std::string alertText = alertTitle + "\n" + alert->message();
    const bool avoidForward = m_alertsSettingsCannotHelp.count(alertTitle) > 0 || m_alertsAnsweredForward.count(alertText) > 0;
    std::string title;
    for (const auto& action : alert->actions()) {
        const bool forward = std::find(kForwardTexts.begin(), kForwardTexts.end(), action->title()) != kForwardTexts.end();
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
    if (std::find(kForwardTexts.begin(), kForwardTexts.end(), title) != kForwardTexts.end())
        m_alertsAnsweredForward.insert(alertText);
    return "alert: " + title;
}

std::string Operator::actAuto(host::ui::ViewController* top, const std::string& name)
{
    if (auto answered = answerAlert(); !answered.empty())
        return answered;
    if (!top || waitsOnItsOwn(name))
        return {};
    if (auto* home = dynamic_cast<ZQHomeController*>(top)) {
        if (m_startedInspection || !home->functionView())
            return {};
        m_startedInspection = true;
        t::tapItem(*home->functionView(), {0, 0});
        return "tap: " + (home->viewModel()->functionItems().empty() ? std::string("tile 1")
                                                                       : home->viewModel()->functionItems()[0]->title);
    }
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
        for (auto* view : t::findAllByText(text)) {
            if (!isTappable(*view))
                continue;
            if (t::tap(*view)) {
                ++taps;
                return "tap: " + text;
            }
        }
    }
    return {};
}

std::string Operator::actScript(host::ui::ViewController*, const std::string& name)
{
    const auto& steps = m_script["screens"][name];
    if (!steps.is_array() || m_scriptStep >= steps.size())
        return {};
    const auto& step = steps[m_scriptStep++];
    if (step.contains("wait") && step["wait"].is_number()) {
        m_waitUntil = m_lastActionAt + step["wait"].get<double>();
        return "wait";
    }
    if (step.contains("tap") && step["tap"].is_string()) {
        auto text = step["tap"].get<std::string>();
        return t::tapText(text) ? "tap: " + text : std::string();
    }
    if (step.contains("alert") && step["alert"].is_string()) {
        auto text = step["alert"].get<std::string>();
        return t::tapAlertAction(text) ? "alert: " + text : std::string();
    }
    if (step.contains("type") && step["type"].is_string()) {
        auto text = step["type"].get<std::string>();
        for (auto* field : t::findAll<host::ui::TextField>())
            if (isTappable(*field) && t::type(*field, text)) {
                t::pressReturn(*field);
                return "type: " + text;
            }
        return {};
    }
    if (step.contains("back")) {
        if (auto* nav = t::topNavigationController()) {
            nav->popViewController(true);
            return "back";
        }
    }
    return {};
}

} // namespace inspection
