/*
 * Covers the smaller detectors: the charger poll, the biometric policy check and evaluation, the
 * jailbreak probes, and creation by class name. Most cases run in a fresh ScopedAppEnvironment
 * with their own handset profile and advance that environment's clock or main loop, not the
 * bench's. The charger and biometric services are driven through their own start and end calls and
 * callbacks, not the verdict delegate. The jailbreak service is the one checked through a
 * RecordingDelegate and the stored result.
 */
#include "AutoTestSupport.h"

#include "app/autotests/ChargerTestService.h"
#include "app/autotests/JailBrokenTestService.h"
#include "app/core/JailbreakDetector.h"
#include "app/autotests/TouchIdTestService.h"

#include <filesystem>

using namespace autotest;
using nlohmann::json;

namespace {

// Only the bench's setup and class registration; the tests build everything else.
class DetectorsTest : public AutoTestBench {};

// ---- Charger ----

TEST_F(DetectorsTest, ChargingSeenAtTheFirstPollFiresOnce)
{
    // Both "charging" and "full" count as charged.
    for (const char* state : {"charging", "full"}) {
        SCOPED_TRACE(state);
        host::ScopedAppEnvironment local;
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"battery", {{"state", state}, {"level", 1.0}}}}).ok());
        LogCapture log;
        auto charger = std::make_shared<ChargerTestService>();
        int fired = 0;
        charger->setChargeTestSuccessed([&] { ++fired; });
        charger->chargerTestStart();
        EXPECT_TRUE(log.contains("charge test start"));
        // The first poll falls at 1 s: nothing at 0.99 s, and one call exactly at 1.0 s.
        local.advance(host::Seconds(0.99));
        EXPECT_EQ(fired, 0);
        local.advance(host::Seconds(0.01));
        EXPECT_EQ(fired, 1);
        EXPECT_TRUE(log.contains("检测充电已通过"));
        // Further polls keep logging but never call the callback a second time.
        local.advance(host::Seconds(5));
        EXPECT_EQ(fired, 1);
        EXPECT_TRUE(log.contains("充电已检测"));
        EXPECT_TRUE(host::device::Handset::current().batteryMonitoringEnabled());
        // Ending stops the polling and turns battery monitoring back off.
        charger->chargerTestEnd();
        EXPECT_FALSE(charger->isPolling());
        EXPECT_FALSE(host::device::Handset::current().batteryMonitoringEnabled());
    }
}

TEST_F(DetectorsTest, ChargerPluggedLaterIsSeenAtTheNextPoll)
{
    LogCapture log;
    auto charger = std::make_shared<ChargerTestService>();
    int fired = 0;
    charger->setChargeTestSuccessed([&] { ++fired; });
    charger->chargerTestStart();
    // The default battery is in use at 80%. Plugging in at 2.5 s is seen by 3.0 s, which fits
    // polls on whole seconds.
    advance(2.5);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(log.contains("充电功能测试：Battery is in use. (80%)"));
    host::device::Handset::current().plugCharger();
    advance(0.5);
    EXPECT_EQ(fired, 1);
}

TEST_F(DetectorsTest, EndWithoutAPollLeavesMonitoringAsItWas)
{
    host::device::Handset::current().setBatteryMonitoringEnabled(true);
    LogCapture log;
    ChargerTestService charger;
    // Ending without having started still logs, but leaves monitoring enabled as it was set.
    charger.chargerTestEnd();
    EXPECT_TRUE(log.contains("charge test end"));
    EXPECT_TRUE(host::device::Handset::current().batteryMonitoringEnabled());
}

// ---- Biometrics ----

struct BiometricDelegate : TouchIdTestDelegate {
    void showTestResult(int code) override { results.push_back(code); }
    void changeHintText(const std::string& text) override { hints.push_back(text); }
    // When this returns false, touchIdTestStart returns the raw error (-5) instead of 1000 and
    // emits no hint.
    bool respondsToNeedShowAlert() const override { return answersAlert; }
    void needShowAlert() override { ++alerts; }
    bool answersAlert = true;
    std::vector<int> results;
    std::vector<std::string> hints;
    int alerts = 0;
};

TEST_F(DetectorsTest, BiometricPolicyErrors)
{
    // start is touchIdTestStart's return, hints the texts it sent, and has checkHasTouchId's
    // answer. For example, canEvaluateError -7 gives 2 and an enrolment hint, while -5 gives 1000
    // and a passcode hint.
    struct Case {
        const char* name;
        json biometrics;
        bool answersAlert;
        int start;
        std::vector<std::string> hints;
        bool has;
    } cases[] = {
        {"Face ID not enrolled", {{"type", "faceID"}, {"canEvaluateError", -7}}, true, 2, {"请先录入面容再验证"}, false},
        {"Touch ID not enrolled", {{"type", "touchID"}, {"canEvaluateError", -7}}, true, 2, {"请先设置指纹再验证"}, false},
        {"not available", {{"type", "touchID"}, {"canEvaluateError", -6}}, true, 3, {}, false},
        {"no passcode, delegate asks", {{"type", "touchID"}, {"canEvaluateError", -5}}, true, 1000,
         {"锁屏密码未设置，无法使用Touch ID"}, true},
        {"no passcode, Face ID", {{"type", "faceID"}, {"canEvaluateError", -5}}, true, 1000,
         {"锁屏密码未设置，无法使用面容 ID"}, true},
        {"no passcode, delegate cannot ask", {{"type", "touchID"}, {"canEvaluateError", -5}}, false, -5, {}, true},
        {"locked out", {{"type", "touchID"}, {"canEvaluateError", -8}}, true, 2, {}, true},
        {"no context", {{"type", "touchID"}, {"contextAvailable", false}}, true, 3, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"biometrics", c.biometrics}}).ok());
        auto listener = std::make_shared<BiometricDelegate>();
        listener->answersAlert = c.answersAlert;
        TouchIdTestService service;
        service.setDelegate(listener);
        EXPECT_EQ(service.touchIdTestStart(), c.start);
        EXPECT_EQ(listener->hints, c.hints);
        EXPECT_EQ(service.checkHasTouchId(), c.has);
        // needShowAlert is called exactly once when checkHasTouchId answers false, and never
        // otherwise.
        EXPECT_EQ(listener->alerts, c.has ? 0 : 1);
    }
}

TEST_F(DetectorsTest, BiometricEvaluationAnswersOnTheMainQueue)
{
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "recognised" : "not recognised");
        host::ScopedAppEnvironment local;
        json biometrics = {{"type", "touchID"}, {"canEvaluateError", nullptr}};
        biometrics["evaluationError"] = success ? json(nullptr) : json(-1);
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"biometrics", biometrics}}).ok());
        auto listener = std::make_shared<BiometricDelegate>();
        TouchIdTestService service;
        service.setDelegate(listener);
        // 1000 means an evaluation was started, with the fingerprint prompt as its reason.
        ASSERT_EQ(service.touchIdTestStart(), 1000);
        EXPECT_EQ(host::device::Handset::current().evaluationReasons(),
                  std::vector<std::string>{"请将手指放置于HOME键上，完成指纹功能检测"});
        // The result arrives later on the main loop, so the test runs the loop for up to 5 s: 1 if
        // recognised, 2 if not.
        ASSERT_TRUE(local.env().mainLoop().runUntil([&] { return !listener->results.empty(); }, host::Seconds(5)));
        EXPECT_EQ(listener->results, std::vector<int>{success ? 1 : 2});
    }
}

// ---- Jailbreak ----

TEST_F(DetectorsTest, JailbreakSigns)
{
    // isDeviceJailbroken returns 1 for any single sign and 0 for none. A link at a system path
    // counts, but a regular file at a link path does not.
    struct Case {
        const char* name;
        json jailbreak;
        int expected;
    } cases[] = {
        {"a clean phone", json::object(), 0},
        {"a package manager's application", {{"directories", {"/Applications", "/Applications/Cydia.app"}}}, 1},
        {"a tool's file", {{"files", {"/usr/sbin/sshd"}}}, 1},
        {"the rootless prefix", {{"directories", {"/var/jb"}}}, 1},
        {"processes can be created", {{"forkAllowed", true}}, 1},
        {"/Applications is a link", {{"directories", json::array()}, {"symlinks", {{"/Applications", "/var/stash/Applications"}}}}, 1},
        {"a moved system folder", {{"symlinks", {{"/var/stash/usr/include", "/usr/include"}}}}, 1},
        {"a regular file at a link path", {{"files", {"/var/stash/usr/share"}}}, 0},
        {"writable outside the sandbox", {{"writableOutsideSandbox", true}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        auto& phone = host::device::Handset::current();
        ASSERT_TRUE(phone.apply(json{{"jailbreak", c.jailbreak}}).ok());
        EXPECT_EQ(isDeviceJailbroken(), c.expected);
        // The write probe is resolved inside the simulated root, and the probe file must not
        // remain there, nor on the real host afterwards.
        EXPECT_FALSE(std::filesystem::exists(*phone.pathInSimulatedRoot("/private/test_jb.txt")))
            << "the write probe leaves nothing behind";
    }
    EXPECT_FALSE(std::filesystem::exists("/private/test_jb.txt")) << "nothing is written on the host";
}

TEST_F(DetectorsTest, JailBrokenTestServiceGivesItsOwnVerdict)
{
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "jailbroken" : "clean");
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        // forkAllowed alone decides the verdict: 2 when processes can be created, 1 otherwise.
        ASSERT_TRUE(host::device::Handset::current().apply(json{{"jailbreak", {{"forkAllowed", broken}}}}).ok());
        auto recorder = std::make_shared<RecordingDelegate>();
        auto service = host::ClassRegistry::shared().create<JailBrokenTestService>("JailBrokenTestService");
        ASSERT_TRUE(service);
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("JailBroken"));
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        // The verdict is read only after the main loop has run until idle.
        local.env().mainLoop().runUntilIdle();
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{broken ? 2 : 1});
        // The stored type is 1 in both cases, the test's own verdict.
        EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultModelForKey("JailBroken")->type(), 1);
    }
}

// ---- Registration ----

TEST_F(DetectorsTest, EveryClassIsMadeByName)
{
    auto& registry = host::ClassRegistry::shared();
    // Each of these four is registered with kind "service", can be made as a BaseTestService, and
    // is recognised as its own class.
    for (const char* name : {"WifiTestService", "BlueToothTestService", "SimTestService", "JailBrokenTestService"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registry.kindOf(name), "service");
        auto service = registry.create<BaseTestService>(name);
        ASSERT_TRUE(service);
        EXPECT_TRUE(registry.isKindOfClass(*service, name));
    }
    // The charger and biometric classes can also be made by name, but their kind is not checked.
    EXPECT_TRUE(registry.create<ChargerTestService>("ChargerTestService"));
    EXPECT_TRUE(registry.create<TouchIdTestService>("TouchIdTestService"));
}

} // namespace
