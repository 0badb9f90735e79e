/*
 * Tests BaseTestService, the base of background test services. A first verdict is stored at once,
 * while the item's result, stopTest and the delegate call all follow on a later loop turn. Only
 * one service is live at a time, and obtaining a service of another class stops and retires a
 * stuck one. Station mode sends replies through the notification center. The fixture points the
 * shared event log at its own list and creates the settings store. start() then obtains a
 * ProbeService, attaches a fresh item and the delegate, and starts it.
 */
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/NotificationCenter.h"
#include "tests/app/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// What happened, in order, across services and the delegate.
std::vector<std::string>* g_serviceEvents = nullptr;

// Appends to the running fixture's list, so calls from services and from the delegate interleave
// in one order.
void recordEvent(std::string event)
{
    if (g_serviceEvents)
        g_serviceEvents->push_back(std::move(event));
}

class ProbeService : public BaseTestService {
public:
    using BaseTestService::testFailed;
    // Clearing mHasGotResult lets a restarted service accept a new verdict.
    void startTest() override
    {
        mHasGotResult = false;
        recordEvent("start");
    }
    // Reports the item's result at stop time, or -1 without an item, so tests can see that the
    // result was set first.
    void stopTest() override { recordEvent("stop result=" + std::to_string(testItem() ? testItem()->testResult() : -1)); }
};

class OtherService : public ProbeService {
public:
    void stopTest() override { recordEvent("other stop"); }
};

// Replies to the station from its stop, as the station-mode services do.
class StationReportingService : public ProbeService {
public:
    void stopTest() override { reportFinalResultToStation(); }
};

class RecordingDelegate : public TestServiceDelegate {
public:
    // Keeps the service pointer so tests can check that delivery names the right service.
    void testService(BaseTestService& service, TestResultCode code) override
    {
        recordEvent("delegate " + std::to_string(code));
        codes.push_back(code);
        last = &service;
    }
    std::vector<TestResultCode> codes;
    BaseTestService* last = nullptr;
};

class BaseTestServiceTest : public ::testing::Test {
protected:
    BaseTestServiceTest()
    {
        g_serviceEvents = &events;
        Util::createSettingsStoreIfAbsent(); // as the application does at start-up
    }
    ~BaseTestServiceTest() override { g_serviceEvents = nullptr; }

    std::shared_ptr<ProbeService> start(const char* key = "WIFI")
    {
        // obtain returns the live service when it is of the same class, so a service is reused
        // until it delivers.
        auto service = BaseTestService::obtain<ProbeService>();
        item = std::make_shared<BaseTestItem>();
        // A null key leaves the item keyless.
        if (key)
            item->setJsonKey(std::string(key));
        service->setTestItem(item);
        service->setDelegate(delegate);
        service->startTest();
        return service;
    }

    host::ScopedAppEnvironment env;
    std::vector<std::string> events;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    BaseTestItemPtr item;
};

TEST_F(BaseTestServiceTest, FirstVerdictIsStoredAtOnceAndDeliveredOnTheNextTurn)
{
    auto service = start();
    service->testPass();
    service->testFailed();
    // Only testPass counts; the later verdicts are ignored.
    service->testNotSupport();

    // Stored at once; nothing delivered within the verdict's call.
    EXPECT_EQ(Util::deIntValueForKey("WIFI"), 1);
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("WIFI"), 1);
    EXPECT_TRUE(delegate->codes.empty());
    // The service stays live until its verdict is delivered.
    EXPECT_EQ(BaseTestService::liveService(), service);

    env.runUntilIdle();
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    EXPECT_EQ(delegate->last, service.get());
    // The item's result is set before stopTest, which runs before the delegate hears.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "stop result=1", "delegate 1"}));
    EXPECT_EQ(Util::deIntValueForKey("WIFI"), 1);
    // After delivery the live slot is empty.
    EXPECT_FALSE(BaseTestService::liveService());
}

TEST_F(BaseTestServiceTest, VerdictCodesTypesAndTheCheckTime)
{
    using Verdict = std::function<void(ProbeService&)>;
    struct Case {
        const char* what;
        Verdict verdict;
        TestResultCode code;
        std::int64_t type;
        bool writesCheckTime;
    };
    // Untyped verdicts store type 1 and write the check time; Station gives type 3 and Operator
    // gives 2, and typed verdicts leave the time alone.
    const Case cases[] = {
        {"testPass", [](ProbeService& s) { s.testPass(); }, 1, 1, true},
        {"testPassWithType", [](ProbeService& s) { s.testPassWithType(TestResultType::Station); }, 1, 3, false},
        {"testFailed", [](ProbeService& s) { s.testFailed(); }, 2, 1, true},
        {"testFailedWithType", [](ProbeService& s) { s.testFailedWithType(TestResultType::Operator); }, 2, 2, false},
        {"testFailed:", [](ProbeService& s) { s.testFailed(11); }, 11, 1, true},
        {"testFailed:type:", [](ProbeService& s) { s.testFailed(11, TestResultType::Operator); }, 11, 2, false},
        {"testNotSupport", [](ProbeService& s) { s.testNotSupport(); }, 3, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeding "unchanged" shows whether a verdict writes the check time.
        Util::enSaveForKeyWithStringValue("last_check_time", "unchanged");
        auto service = start();
        c.verdict(*service);
        EXPECT_EQ(Util::deIntValueForKey("WIFI"), c.code);
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("WIFI");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->appPricePropertyValue(), c.code);
        EXPECT_EQ(entry->type(), c.type);
        auto checkTime = Util::deStringValueForKey("last_check_time");
        if (c.writesCheckTime)
            EXPECT_EQ(checkTime, host::DateFormat::formatTime(env.env().clock().wallNow(), "yyyy-MM-dd HH:mm:ss"));
        else
            EXPECT_EQ(checkTime, "unchanged");
        env.runUntilIdle();
        EXPECT_EQ(delegate->codes.back(), c.code);
        EXPECT_EQ(item->testResult(), c.code);
    }
}

TEST_F(BaseTestServiceTest, DelayedVerdictWaitsForItsDelay)
{
    auto service = start();
    // With a 3-second delay nothing arrives at 2.9 seconds, and delivery happens by 3.1.
    service->testFailed(2, host::Seconds(3));
    env.advance(host::Seconds(2.9));
    EXPECT_TRUE(delegate->codes.empty());
    env.advance(host::Seconds(0.2));
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{2}));
}

TEST_F(BaseTestServiceTest, ItemWithoutKeyStoresNothingButDelivers)
{
    auto service = start(nullptr);
    service->testPass();
    env.runUntilIdle();
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    // With no key there is neither an entry nor a check time, but the delegate still hears.
    EXPECT_TRUE(DataManager::sharedInstance().appCodeResults().empty());
    EXPECT_FALSE(Util::deStringValueForKey("last_check_time"));
}

TEST_F(BaseTestServiceTest, OneLiveService)
{
    auto first = BaseTestService::obtain<ProbeService>();
    EXPECT_EQ(BaseTestService::obtain<ProbeService>(), first) << "the flow's two creations give one service";

    first->setTestItem(std::make_shared<BaseTestItem>());
    // Delivering this verdict empties the live slot, so the next obtain must build anew.
    first->testPass();
    env.runUntilIdle();
    auto second = BaseTestService::obtain<ProbeService>();
    EXPECT_NE(second, first) << "after delivery a new service is made";
}

TEST_F(BaseTestServiceTest, ServiceOfAnotherClassRetiresAStuckOne)
{
    auto stuck = start("Compass");
    events.clear();
    core_test::LogCapture log;
    // A different class stops the stuck service, whose result is still 0, and the log names its
    // key.
    auto next = BaseTestService::obtain<OtherService>();
    EXPECT_NE(static_cast<BaseTestService*>(next.get()), static_cast<BaseTestService*>(stuck.get()));
    EXPECT_EQ(BaseTestService::liveService(), next);
    EXPECT_EQ(events, (std::vector<std::string>{"stop result=0"})) << "the stuck service is stopped";
    EXPECT_TRUE(log.contains("Compass"));

    // The retired service can no longer give or deliver a verdict.
    stuck->testPass();
    // Direct delivery from a retired service does nothing either.
    stuck->sendTestResult(2);
    env.runUntilIdle();
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(Util::deIntValueForKey("Compass"), 0);
    EXPECT_EQ(BaseTestService::liveService(), next);
}

TEST_F(BaseTestServiceTest, ARetiredServiceTellsTheStationNothing)
{
    struct Case {
        const char* name;
        bool retired;
    };
    for (const auto& c : {Case{"delivered", false}, Case{"retired by another class", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<json> replies;
        auto token = host::NotificationCenter::defaultCenter().addObserver(
            std::string(kResPCForOperationNotification), [&](const host::Notification& n) { replies.push_back(n.userInfo); });
        auto service = BaseTestService::obtain<StationReportingService>();
        auto wifi = std::make_shared<BaseTestItem>();
        wifi->setJsonKey(std::string("WIFI"));
        wifi->setAppTestId(0x2000);
        // The stale 2 shows that the station reply uses the new verdict, 1, not the earlier value.
        wifi->setTestResult(2); // a stale result of an earlier run
        service->setTestItem(wifi);
        service->setDelegate(delegate);
        service->setRobotData(json{{"header", json::binary(std::vector<std::uint8_t>(16, 7))}, {"isRobotCheck", true}});
        service->startTest();
        if (c.retired) {
            // Retiring must not send a stop report to the station, and later sends from the
            // retired service are suppressed.
            BaseTestService::obtain<OtherService>();
            EXPECT_TRUE(replies.empty()) << replies.front().dump();
            service->sendResToPC(std::vector<std::uint8_t>(16, 7), json{{"type", 6}});
            EXPECT_TRUE(replies.empty()) << "nothing at all from a retired service";
            // Delivering on the new live service empties the slot, so both cases end with no live
            // service.
            BaseTestService::liveService()->sendTestResult(1);
        } else {
            service->testPass();
            env.runUntilIdle();
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(json::parse(replies[0]["payload"].get<std::string>()),
                      (json{{"type", 5}, {"data", {{"result", 1}, {"itemId", 0x2000}}}}));
        }
        EXPECT_FALSE(BaseTestService::liveService());
    }
}

TEST_F(BaseTestServiceTest, DirectDeliveryBypassesTheFlagAndStorage)
{
    auto service = start("Compass");
    // sendTestResult reaches the delegate within the call and stores nothing.
    service->sendTestResult(2);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{2}));
    EXPECT_EQ(Util::deIntValueForKey("Compass"), 0);
    EXPECT_FALSE(BaseTestService::liveService());
}

TEST_F(BaseTestServiceTest, DelegateReleasedBeforeDelivery)
{
    auto service = start();
    service->testPass();
    delegate.reset();
    env.runUntilIdle();
    // With the delegate gone, stop still runs and nothing is recorded after it.
    EXPECT_EQ(events.back(), "stop result=1");
}

TEST_F(BaseTestServiceTest, StationMode)
{
    auto service = start();
    EXPECT_FALSE(service->robotCheck());
    service->setRobotCheck(true);
    EXPECT_FALSE(service->robotCheck()) << "the setter's value is never read";
    // Station data without isRobotCheck leaves station mode off.
    service->setRobotData(json{{"payload", json::object()}});
    EXPECT_FALSE(service->robotCheck());
    const std::vector<std::uint8_t> header(16, 7);
    service->setRobotData(json{{"header", json::binary(header)}, {"isRobotCheck", true}});
    EXPECT_TRUE(service->robotCheck());

    std::vector<json> replies;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [&](const host::Notification& n) {
            // Replies are posted with no sender object.
            EXPECT_EQ(n.object, nullptr);
            replies.push_back(n.userInfo);
        });
    // String payloads are sent as they are, while JSON payloads are dumped with indentation.
    service->sendResToPC(header, "plain text");
    service->sendResToPC(header, json{{"type", 5}, {"data", {{"itemId", 8192}, {"result", 1}}}});
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["payload"], "plain text");
    EXPECT_EQ(replies[0]["headerData"].get_binary(), header);
    const std::string pretty = replies[1]["payload"].get<std::string>();
    EXPECT_NE(pretty.find('\n'), std::string::npos) << "dictionaries go as pretty-printed JSON";
    EXPECT_EQ(json::parse(pretty), (json{{"type", 5}, {"data", {{"itemId", 8192}, {"result", 1}}}}));

    core_test::LogCapture log;
    service->sendResToPC(header, json{{"bad", "\xff"}});
    EXPECT_EQ(replies.size(), 2u) << "a payload that cannot be written is not sent";
    EXPECT_TRUE(log.contains("decode error : "));
}

TEST_F(BaseTestServiceTest, RegisteredClassesComeFromTheLiveSlot)
{
    BaseTestService::registerServiceClass<ProbeService>("ProbeService");
    // Both lookups resolve to the live service slot, so the untyped and typed creations give the
    // same object.
    auto a = host::ClassRegistry::shared().create("ProbeService");
    auto b = host::ClassRegistry::shared().create<BaseTestService>("ProbeService");
    EXPECT_EQ(a, std::static_pointer_cast<host::Object>(b));
    EXPECT_EQ(b->className(), "ProbeService");
    // Unregistering keeps the class out of the shared registry for later tests.
    host::ClassRegistry::shared().unregisterClass("ProbeService");
}

} // namespace
