/*
 * Builds the shared fixture for quality-check tests: SetUp registers the classes that screens and
 * services are looked up by, installs the fakes under the names the code asks for, sets language,
 * screen metrics, a SIM-less handset and a product id, and collects sensor events into events. The
 * fakes report through one process-wide counter set, which SetUp zeroes. open places the real
 * quality-check screen above a fake home; the helpers then press its buttons, read its labels,
 * filter the stub server's request log and run the loop until a condition holds. TearDown hides
 * the window and releases screen, navigation and window before the base teardown.
 */
#pragma once
// A quality-check test environment: the server stub on loopback, the shared, quality-check and
// identity classes registered, a phone without a SIM, a home screen at the root of the navigation
// stack, and fake tests (services that pass, fail or stay silent, a screen that passes when shown).
#include "tests/support/StubTest.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/IdentitySeams.h"
#include "app/qualitycheck/QualityCheckClasses.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/Handset.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScreenBench.h"


#include <filesystem>

namespace qc_test {

namespace uit = host::ui::testing;
using nlohmann::json;

struct FakeCounters {
    int passStarts = 0;
    int silentStarts = 0;
    int silentStops = 0;
    int screensShown = 0;
};
// A function-local static, so one set serves every fake and every test in the process and must be
// reset per test.
inline FakeCounters& counters()
{
    static FakeCounters c;
    return c;
}

class FakePassService : public BaseTestService {
public:
    void startTest() override
    {
        ++counters().passStarts;
        // Clears the result flag on every start and then passes at once, inside startTest itself,
        // so a run sees the verdict before startTest returns.
        mHasGotResult = false;
        testPass();
    }
    void stopTest() override {}
};

class FakeSilentService : public BaseTestService {
public:
    // Never reports a verdict; tests can only observe that it was started and stopped.
    void startTest() override { ++counters().silentStarts; }
    void stopTest() override { ++counters().silentStops; }
};

class FakeScreen : public AppBaseViewController {
public:
    std::int64_t getTestItemId() const override { return 0x40; }
    void viewDidAppear(bool animated) override
    {
        AppBaseViewController::viewDidAppear(animated);
        ++counters().screensShown;
        // Passes with type Test each time it appears, after the base class has handled the
        // appearance.
        testPassWithType(TestResultType::Test);
    }
};

class FakeHome : public host::ui::ViewController {};

class FakeStationPairing : public host::ui::ViewController {};

// Builds a catalogue item whose JSON key and storage key are the same string and whose test type
// is 1; clazz is the registered class name the item names.
inline BaseTestItemPtr item(std::int64_t id, const std::string& key, const std::string& clazz, const std::string& title)
{
    auto i = std::make_shared<BaseTestItem>();
    i->setAppTestId(id);
    i->setJsonKey(key);
    i->setStorageKey(key);
    i->setTestControllerClazz(clazz);
    i->setTitle(title);
    i->setTestType(1);
    return i;
}

using testsupport::LogCapture;

class QualityCheckTest : public testsupport::StubTest {
protected:
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<host::ui::NavigationController> nav;
    std::shared_ptr<ZQQualityCheckController> screen;
    LogCapture log;
    std::vector<std::pair<std::string, json>> events;

    void SetUp() override
    {
        StubTest::SetUp();
        // The counters outlive each test, so they are zeroed before anything can start a fake.
        counters() = {};
        registerSharedUIClasses();
        registerQualityCheckClasses();
        registerIdentityClasses();
        installIdentitySeams();
        auto& registry = host::ClassRegistry::shared();
        BaseTestService::registerServiceClass<FakePassService>("FakePassService");
        BaseTestService::registerServiceClass<FakeSilentService>("FakeSilentService");
        registry.registerClass<FakeScreen>("FakeScreen", "screen");
        registry.registerClass<FakeHome>("ZQHomeController", "screen");
        // With both names unregistered, the station-pairing and scan screens exist only when a
        // test registers a fake under the name, as the target test does.
        registry.unregisterClass("DeviceIpQrViewController");
        registry.unregisterClass("ScanCodeViewController");
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(host::ui::ScreenMetrics{}));
        // Null slots and a null subscriber carrier leave the handset reporting no SIM; insertSim
        // sets both to the same carrier.
        removeSim();
        Util::enSaveForKeyWithIntValue("product_id", 10086);
        // The tracker captures this, so it records into the current fixture's events until the
        // next SetUp replaces it.
        ZQSensorManager::shareManager().setTracker([this](const std::string& event, const json& properties) {
            events.emplace_back(event, properties);
        });
    }

    void TearDown() override
    {
        if (window)
            window->setHidden(true);
        screen.reset();
        nav.reset();
        window.reset();
        StubTest::TearDown();
    }

    void removeSim()
    {
        auto applied = host::device::Handset::current().apply(
            json{{"cellular", {{"slots", nullptr}, {"subscriberCarrier", nullptr}}}});
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }

    void insertSim()
    {
        const json sim = {{"carrierName", "中国联通"}, {"mobileCountryCode", "460"}, {"mobileNetworkCode", "01"},
                          {"isoCountryCode", "cn"}};
        auto applied = host::device::Handset::current().apply(
            json{{"cellular", {{"slots", {{"1", sim}}}, {"subscriberCarrier", sim}}}});
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }

    void setItems(std::vector<BaseTestItemPtr> items) { DataManager::sharedInstance().setNeedTestItems(std::move(items)); }

    void setChannel(const json& params)
    {
        DataManager::sharedInstance().setVersionInfo(
            json{{"channelNameZh", "演示渠道"}, {"channelNameEn", "Demo"}, {"channelParameters", params}});
    }

    // Opens the quality-check screen above the home screen.
    void open(bool stationFlow = false)
    {
        // A new navigation stack each call with FakeHome at the root, so the quality-check screen
        // is exactly one above home; the 0.1 s advance lets its appearance work run.
        nav = std::make_shared<host::ui::NavigationController>(std::make_shared<FakeHome>());
        nav->setNavigationBarHidden(true);
        window = testsupport::showInWindow(nav);
        screen = std::make_shared<ZQQualityCheckController>();
        screen->setIsTarvoNewFlow(stationFlow);
        nav->pushViewController(screen, false);
        window->layoutIfNeeded();
        testsupport::advanceInSteps(0.1);
    }

    // Runs the loop (network answers included) until pred holds.
    bool waitFor(const std::function<bool()>& pred, double seconds = 20)
    {
        // With the default 20 s this makes 400 rounds of 0.05 s; each round checks pred, runs the
        // loop until pred holds or 0.05 s pass, then moves the clock on. Under 0.05 s there are no
        // rounds, only the final check.
        for (int i = 0; i < static_cast<int>(seconds / 0.05); ++i) {
            if (pred())
                return true;
            env.runUntil([&] { return pred(); }, host::Seconds(0.05));
            env.advance(host::Seconds(0.05));
        }
        return pred();
    }

    void pressMainButton() { screen->bottomStatusView()->btn()->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside); }
    void pressCenterButton() { screen->statusView()->centerBtn()->sendActionsForControlEvents(host::ui::ControlEvent::TouchUpInside); }

    std::string stepText() const { return screen->statusView()->stepTitle()->text(); }
    std::string centerTitle() const { return screen->statusView()->centerBtn()->currentTitle(); }
    std::string footerTitle() const { return screen->bottomStatusView()->btn()->currentTitle(); }
    std::string topName() const
    {
        auto* top = nav->topViewController();
        // An empty stack gives an empty name instead of a null dereference.
        return top ? uit::screenName(*top) : std::string();
    }

    std::vector<stub::LoggedRequest> requests(const std::string& pathPart) const
    {
        std::vector<stub::LoggedRequest> out;
        // Matches by substring anywhere in the path and keeps the log's order.
        for (const auto& e : server->requestLog().entries())
            if (e.path.find(pathPart) != std::string::npos)
                out.push_back(e);
        return out;
    }

    static std::filesystem::path shotDir()
    {
        return testsupport::shotsDirectory("qualitycheck");
    }
};

} // namespace qc_test
