#include "Progress.h"

#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/ZQCertifyController.h"
#include "app/main/AppDelegate.h"
#include "app/station/ZQRoboticServer.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQHomeController.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/graphics/QRCode.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TabBarController.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <utility>

namespace inspection {

namespace t = host::ui::testing;

namespace {

constexpr double kTick = 0.2;

// The signal that asked the run to end; 0 while none did.
std::atomic<int> s_stopSignal{0};

double clockSeconds()
{
    auto& clock = host::AppEnvironment::current().clock();
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

std::string safeFileName(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return text;
}

} // namespace

Progress::Progress(Settings settings, Operator& person, std::ostream& out)
    : m_settings(std::move(settings)), m_operator(person), m_out(out)
{
}

std::string Progress::terminalQr(const std::string& text)
{
    auto symbol = host::ui::QRCode::modules(text, host::ui::QRCode::ErrorCorrection::M, 2);
    if (!symbol.ok())
        return {};
    const auto& image = symbol.value();
    auto light = [&](int x, int y) { return y >= image.height() || image.pixel(x, y).r > 127; };
    std::string out;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); ++x) {
            bool top = light(x, y);
            bool bottom = light(x, y + 1);
            out += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
        }
        out += "\n";
    }
    return out;
}

int Progress::run(host::RunLoop& loop)
{
    m_loop = &loop;
    m_started = std::chrono::steady_clock::now();
    if (!m_settings.screensDir.empty())
        std::filesystem::create_directories(m_settings.screensDir);
    std::function<void()> tickTask;
    // The watcher repeats: in fast mode, while it is all that is pending, virtual time follows real time.
    tickTask = [this, &loop, &tickTask] {
        tick();
        if (m_status < 0)
            loop.postRepeatingAfter(host::Seconds(kTick), tickTask);
    };
    loop.postRepeatingAfter(host::Seconds(kTick), tickTask);
    // The limit is wall time, and holds while the clock stands still for a request in flight.
    loop.setRealTimeDeadline(m_settings.realTimeLimit + host::Seconds(0.001), [this] { tick(); });
    loop.run();
    return m_status < 0 ? 4 : m_status;
}

void Progress::requestStop(int signal) { s_stopSignal.store(signal); }

void Progress::applicationEnded(int status)
{
    m_out << "the application ended the process (status " << status << ")\n";
    finish(status);
}

void Progress::finish(int status)
{
    if (m_status >= 0)
        return;
    m_status = status;
    printSummary();
    m_out.flush();
    m_loop->stop();
}

double Progress::processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Progress::printSummary()
{
    if (m_summaryPrinted)
        return;
    m_summaryPrinted = true;
    if (m_itemsAnnounced || m_reportShown) {
        auto items = DataManager::sharedInstance().getNeedTestItems();
        m_out << "summary:\n";
        for (const auto& item : items ? *items : std::vector<BaseTestItemPtr>{}) {
            const auto key = item->jsonKey().value_or("?");
            const auto clazz = item->testControllerClazz().value_or("");
            const auto stored = DataManager::sharedInstance().getAppcodeResultModelForKey(key);
            const auto code = stored ? stored->appPricePropertyValue() : 0;
            std::string result, decidedBy;
            if (!clazz.empty() && !host::ClassRegistry::shared().hasClass(clazz)) {
                decidedBy = "left out";
                result = "not built yet";
            } else if (code == 0) {
                decidedBy = "-";
                result = "not tested";
            } else {
                const auto type = stored->type();
                decidedBy = type == 1 ? "test" : type == 2 ? "operator" : type == 3 ? "station" : "?";
                result = Util::getTestResultName(static_cast<std::int32_t>(code)) + " (" + std::to_string(code) + ")";
            }
            // The key and the decider first: they are what lines up (the titles are wide characters).
            m_out << "  " << std::left << std::setw(18) << key << " " << std::setw(9) << decidedBy << " " << result << "  "
                  << item->title().value_or("") << "\n";
        }
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - m_started;
    char times[96];
    std::snprintf(times, sizeof times, "run: %.1f s wall, %.1f s CPU\n", wall.count(), processCpuSeconds());
    m_out << times;
}

void Progress::tick()
{
    if (const int signal = s_stopSignal.load(); signal != 0) {
        m_out << "stopped by " << (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal") << " on "
              << (m_lastTopName.empty() ? "(no screen)" : m_lastTopName) << "\n";
        finish(128 + signal);
        return;
    }
    if (std::chrono::steady_clock::now() - m_started > m_settings.realTimeLimit) {
        m_out << "time is up (" << m_settings.realTimeLimit.count() << " s of wall time, --timeout) on "
              << (m_lastTopName.empty() ? "(no screen)" : m_lastTopName) << "\n";
        finish(4);
        return;
    }
    watchScreens();
    watchHome();
    watchFileServer();
    watchItems();
    if (watchReport())
        return;
    if (watchCertify())
        return;

    const double now = clockSeconds();
    const std::string stateBefore = m_operator.mode() == Operator::Mode::None ? std::string() : screenState();
    if (stateBefore != m_lastState || m_lastChangeAt < 0) {
        m_lastState = stateBefore;
        m_lastChangeAt = now;
        // The instant the idle limit would be reached is worth jumping to in fast mode (an idle wait
        // otherwise follows real time there).
        if (m_operator.mode() != Operator::Mode::None && m_settings.until != "forever")
            m_loop->postAfter(host::Seconds(kIdleLimit + kTick), [] {});
    }
    auto action = m_operator.act(now, now - m_lastChangeAt);
    if (!action.empty()) {
        // The operator looks again in about a second: an instant worth jumping to in fast mode.
        m_loop->postAfter(host::Seconds(1), [] {});
        m_out << "  operator on " << m_lastTopName << ": " << action << "\n";
        if (!judgeAction(action, stateBefore))
            return;
    }
    // The person cannot do what the script asks, or has nothing left to try: nothing will get on.
    if (!m_operator.cannotGoOn().empty()) {
        m_out << "the operator is stuck on " << (m_lastTopName.empty() ? "(no screen)" : m_lastTopName) << ": "
              << m_operator.cannotGoOn() << "; the run stops here\n";
        finish(4);
        return;
    }
    // The phone waits for something the operator does not know to do: nothing will change any more.
    if (m_operator.mode() != Operator::Mode::None && m_settings.until != "forever" && now - m_lastChangeAt > kIdleLimit) {
        m_out << "nothing has changed on " << (m_lastTopName.empty() ? "(no screen)" : m_lastTopName) << " for "
              << kIdleLimit << " s of the phone's time and the operator has nothing left to do; the run stops here\n";
        finish(4);
        return;
    }

    const auto stack = t::navigationStackNames();
    const std::string top = stack.empty() ? "" : stack.back();
    if (top == "ZQHomeController" && !host::ui::testing::hudState().visible) {
        if (m_settings.until == "home") {
            m_out << "home screen reached\n";
            finish(0);
            return;
        }
        if (m_operator.startedInspection()) {
            if (m_homeTapAt < 0)
                m_homeTapAt = now;
            // The tap landed and still nothing opened: the screen is not in this build.
            if (now - m_homeTapAt > 2 && !host::ClassRegistry::shared().hasClass(std::string(kQualityCheckControllerClassName))) {
                m_out << "the quality-check screen (" << kQualityCheckControllerClassName
                      << ") is not available in this build; the inspection cannot start\n";
                finish(3);
                return;
            }
        }
    }
    // The start-up ended on a screen that only a person with other means (engineering mode, a
    // supported phone) can leave.
    if (top == "LoadFailedViewController" || top == "NotSupportViewController") {
        if (m_deadEndSince < 0) {
            m_deadEndSince = now;
            m_out << "start-up stopped on " << top << " (code " << Util::intValueForKey(kLoadInitDataFailedReasonKey) << ")\n";
        }
        if (m_settings.until != "forever" && now - m_deadEndSince > 3) {
            finish(5);
            return;
        }
    } else {
        m_deadEndSince = -1;
    }
}

std::string Progress::screenState()
{
    std::ostringstream state;
    for (const auto& name : t::navigationStackNames())
        state << name << "/";
    for (auto* presented : t::presentedScreens())
        if (presented)
            state << "+" << t::screenName(*presented);
    if (auto* alert = t::visibleAlert())
        state << "|alert " << alert->alertTitle();
    auto hud = t::hudState();
    state << "|hud " << hud.visible << " " << static_cast<int>(hud.kind) << " " << hud.status;
    for (const auto& text : t::visibleTexts())
        state << "|" << text;
    if (Util::boolValueForKey(kIsInitDataLoadedKey)) {
        auto& data = DataManager::sharedInstance();
        if (auto items = data.getNeedTestItems())
            for (const auto& item : *items)
                if (item && item->jsonKey())
                    state << "|" << *item->jsonKey() << "=" << data.getAppcodeResultForKey(*item->jsonKey());
    }
    return state.str();
}

bool Progress::judgeAction(const std::string& action, const std::string& stateBefore)
{
    // A pause in a script is no action on the phone.
    if (action == "wait")
        return true;
    // The state before this action equals the one before the previous: that action changed nothing.
    if (!m_stateBeforeLastAction.empty() && stateBefore == m_stateBeforeLastAction)
        ++m_fruitlessActions;
    else
        m_fruitlessActions = 0;
    m_stateBeforeLastAction = stateBefore;
    if (m_fruitlessActions < kFruitlessActionLimit)
        return true;
    m_out << "the operator is stuck on " << (m_lastTopName.empty() ? "(no screen)" : m_lastTopName) << ": "
          << m_fruitlessActions << " actions in a row changed nothing (last: " << action
          << "); the run stops here\n";
    finish(4);
    return false;
}

void Progress::followNavigation()
{
    std::erase_if(m_followed, [](const auto& weak) { return weak.expired(); });
    auto& app = host::ui::Application::shared();
    host::ui::Window* key = app.keyWindow();
    host::ui::ViewController* from = key ? key->rootViewController() : nullptr;
    // Down the chain the top screen is found along: presented screens, tabs, navigation stacks.
    for (int guard = 0; from && guard < 64; ++guard) {
        if (auto* nav = dynamic_cast<host::ui::NavigationController*>(from)) {
            const bool followed = std::any_of(m_followed.begin(), m_followed.end(),
                                              [nav](const auto& weak) { return weak.lock().get() == nav; });
            if (!followed) {
                if (auto shared = std::dynamic_pointer_cast<host::ui::NavigationController>(nav->shared_from_this())) {
                    // Whatever the application itself does on the stack's callback goes on first.
                    auto before = nav->willShowViewController;
                    std::weak_ptr<std::vector<std::string>> shownSinceTick = m_shownSinceTick;
                    nav->willShowViewController = [before, shownSinceTick](host::ui::NavigationController& stack,
                                                                          host::ui::ViewController& screen, bool animated) {
                        if (before)
                            before(stack, screen, animated);
                        if (auto names = shownSinceTick.lock())
                            names->push_back(t::screenName(screen));
                    };
                    m_followed.push_back(shared);
                }
            }
        }
        if (auto* presented = from->presentedViewController())
            from = presented;
        else if (auto* tab = dynamic_cast<host::ui::TabBarController*>(from))
            from = tab->selectedViewController();
        else if (auto* nav = dynamic_cast<host::ui::NavigationController*>(from); nav && nav->visibleViewController() != from)
            from = nav->visibleViewController();
        else
            break;
    }
}

void Progress::watchScreens()
{
    auto* top = t::topViewController();
    // An alert, the system's or the application's own question card, is a screen of its own.
    const auto alert = Operator::alertInFront();
    const void* shown = alert.view ? alert.view : static_cast<const void*>(top);
    const double now = clockSeconds();
    std::string name = alert.view ? alert.name : top ? t::screenName(*top) : "";
    // The screens that were in front for a moment between two ticks, in their order (those under an
    // alert in front now are covered by it).
    for (const auto& passing : std::exchange(*m_shownSinceTick, {})) {
        if (alert.view || passing.empty() || passing == m_lastTopName)
            continue;
        m_out << "screen: " << passing << "\n";
        m_lastTopName = passing;
    }
    // A new alert may take the place (and the address) of one just gone: the name tells them apart.
    if (shown != m_lastTop || name != m_lastTopName) {
        m_lastTop = shown;
        if (name != m_lastTopName && !name.empty())
            m_out << "screen: " << name << "\n";
        m_lastTopName = name;
        m_captureAt = now + 0.6; // once the transition has ended
    }
    followNavigation();
    if (m_captureAt >= 0 && now >= m_captureAt && !m_settings.screensDir.empty()) {
        m_captureAt = -1;
        std::ostringstream file;
        file << std::setw(3) << std::setfill('0') << ++m_screenCount << "-" << safeFileName(m_lastTopName) << ".png";
        t::saveScreenshot(m_settings.screensDir / file.str());
    }
}

void Progress::watchHome()
{
    // The home screen names the phone the business's servers matched: the one under test, we hope.
    if (m_homeNamed)
        return;
    auto* home = dynamic_cast<ZQHomeController*>(t::topViewController());
    if (!home || !home->mainTitle() || home->mainTitle()->text().empty())
        return;
    m_homeNamed = true;
    m_out << "home screen: " << home->mainTitle()->text();
    if (home->subTitle() && !home->subTitle()->text().empty())
        m_out << ", " << home->subTitle()->text();
    m_out << "\n";
}

void Progress::watchFileServer()
{
    if (m_fileServerShown || !AppDelegate::hasTarvoEntry())
        return;
    auto& files = ZQRoboticServer::sharedServer();
    if (!files.httpServer())
        return;
    m_fileServerShown = true;
    m_out << "station file server: port " << files.servingPort() << "\n";
}

void Progress::watchItems()
{
    auto& data = DataManager::sharedInstance();
    if (!Util::boolValueForKey(kIsInitDataLoadedKey))
        return;
    auto items = data.getNeedTestItems();
    if (!items || items->empty())
        return;
    const auto total = items->size();
    auto line = [&](std::size_t index, const BaseTestItem& item) {
        std::ostringstream text;
        text << "[" << std::setw(2) << index + 1 << "/" << total << "] " << std::left << std::setw(18)
             << item.jsonKey().value_or("?") << " " << item.title().value_or("");
        return text.str();
    };
    // Once the check has been started: by the operator's start tile, or in front by any other way (the
    // station tile, a station's command).
    if (!m_itemsAnnounced && (m_operator.startedInspection() || m_lastTopName == kQualityCheckControllerClassName)) {
        m_itemsAnnounced = true;
        m_lastItemCpu = processCpuSeconds();
        m_out << "inspection: " << total << " items\n";
        for (std::size_t i = 0; i < total; ++i) {
            const auto& item = (*items)[i];
            auto clazz = item->testControllerClazz().value_or("");
            if (!clazz.empty() && !host::ClassRegistry::shared().hasClass(clazz))
                m_out << line(i, *item) << "  — not built yet (" << clazz << ")\n";
        }
    }
    if (!m_itemsAnnounced)
        return;
    for (std::size_t i = 0; i < total; ++i) {
        const auto& item = (*items)[i];
        auto key = item->jsonKey().value_or("");
        if (key.empty() || m_reported.count(key))
            continue;
        auto code = data.getAppcodeResultForKey(key);
        if (code == 0)
            continue;
        m_reported.insert(key);
        const double cpu = processCpuSeconds();
        m_itemCpuSeconds.emplace_back(key, cpu - m_lastItemCpu);
        m_lastItemCpu = cpu;
        auto clazz = item->testControllerClazz().value_or("");
        if (!clazz.empty() && !host::ClassRegistry::shared().hasClass(clazz)) {
            m_out << line(i, *item) << "  not built yet, left out of the report\n";
            continue;
        }
        m_out << line(i, *item) << "  " << Util::getTestResultName(static_cast<std::int32_t>(code)) << " (" << code << ")\n";
    }
}

bool Progress::watchReport()
{
    if (m_reportShown || m_lastTopName != kReportResultControllerClassName)
        return false;
    auto number = Util::stringValueForKey("LAST_VCUUId");
    if (Util::isEmpty(number))
        number = Util::stringValueForKey("VCUUId");
    if (Util::isEmpty(number))
        return false;
    // Let the screen finish drawing its code before the picture is taken, and a passing HUD (a
    // station that has just gone: "客户端已断开...") go first, its fade-out too (a dismissed HUD is
    // gone for the application at once but still covers the code while it fades): a station reads
    // the code once nothing covers it. One that stays is in the picture after a few seconds.
    host::RunLoop::main().runUntilIdle();
    const double now = clockSeconds();
    if (t::hudState().drawn) {
        if (m_reportHudSeenAt < 0)
            m_reportHudSeenAt = now;
        if (now - m_reportHudSeenAt < kReportHudWait)
            return false;
    } else {
        m_reportHudSeenAt = -1;
    }
    if (!host::ui::Application::shared().isTransitionPending()) {
        std::filesystem::create_directories(m_settings.reportPicture.parent_path());
        t::saveScreenshot(m_settings.reportPicture);
    } else {
        return false;
    }
    m_reportShown = true;
    m_out << "report: " << *number << "\n" << terminalQr(*number) << "report screen: " << m_settings.reportPicture.string() << "\n";
    // The inspection is over, whatever the run waits for next.
    printSummary();
    if (m_settings.until == "report")
        finish(0);
    if (m_settings.until == "certify")
        openCertify();
    return true;
}

void Progress::openCertify()
{
    // As the settings screen does for its "公证" row: a new screen by class name, pushed.
    auto screen = host::ClassRegistry::shared().create<host::ui::ViewController>(std::string(kCertifyControllerClassName));
    auto* nav = t::topNavigationController();
    if (!screen || !nav) {
        m_out << "the certify screen (" << kCertifyControllerClassName << ") is not available in this build\n";
        finish(1);
        return;
    }
    m_certifyOpened = true;
    nav->pushViewController(screen, true);
}

bool Progress::watchCertify()
{
    if (!m_certifyOpened || m_status >= 0)
        return false;
    auto* certify = dynamic_cast<ZQCertifyController*>(t::topViewController());
    // Once its picture is taken (with --screens), after the push has ended.
    if (!certify || m_lastTopName != kCertifyControllerClassName || host::ui::Application::shared().isTransitionPending())
        return false;
    if (m_captureAt >= 0 && (clockSeconds() < m_captureAt || !m_settings.screensDir.empty()))
        return false;
    const auto& titles = certify->segment()->titles();
    if (titles.empty()) {
        m_out << "certify screen: no evidence yet\n";
    } else {
        m_out << "certify screen:";
        for (const auto& title : titles)
            m_out << " " << title;
        m_out << "\n";
    }
    finish(0);
    return true;
}

} // namespace inspection
