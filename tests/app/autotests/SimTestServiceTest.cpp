/*
 * Tests the SIM check service against patched handset states. It covers which carrier data counts
 * as a usable SIM, how a SIM that appears between retries is picked up, which model and region
 * pairs count as two physical slots, how radio technology names map to generations, and that
 * stopping cancels pending checks. Each case applies a JSON patch to the simulated handset, starts
 * the service and drains the main loop. It then reads the outcome from the recording delegate, the
 * encrypted int store and the results list.
 */
#include "AutoTestSupport.h"

#include "app/autotests/SimTestService.h"

using namespace autotest;
using nlohmann::json;

namespace {

// App test id handed to every item built here; the tests only pass it through.
constexpr std::int64_t kTelephonyId = 0x10000;

// Country code is fixed; a null mnc is stored as JSON null rather than left out, which is what
// separates "no network code" from "empty network code" below.
json carrier(const char* name, const char* mnc)
{
    json c = {{"carrierName", name}, {"mobileCountryCode", "460"}};
    c["mobileNetworkCode"] = mnc ? json(mnc) : json(nullptr);
    return c;
}

// A single-slot phone (an iPhone X) with the given subscriber carrier.
json singleSlot(json subscriber)
{
    return {{"identity", {{"modelIdentifier", "iPhone10,3"}}}, {"cellular", {{"subscriberCarrier", subscriber}}}};
}

class SimTestServiceTest : public AutoTestBench {
protected:
    // Creates the service through the bench under json key "Telephony" and starts it at once;
    // callers then drive the loop with turn() and read the bench's delegate.
    std::shared_ptr<SimTestService> start()
    {
        auto service = make<SimTestService>("SimTestService", "Telephony", kTelephonyId);
        service->startTest();
        return service;
    }
};

// Expected outcome per case: 1 for a pass, 2 for a fail, and the same int must reach the encrypted
// store. Among the dual-slot rows, a slot map holding only null passes, and a system version of
// 11.4 makes the subscriber carrier the only thing judged.
TEST_F(SimTestServiceTest, AUsableSimPassesAndAnythingElseFailsAfterSixChecks)
{
    struct Case {
        const char* name;
        json patch;
        bool passes;
    } cases[] = {
        {"a carrier with a network code", singleSlot(carrier("中国移动", "00")), true},
        {"no carrier", singleSlot(nullptr), false},
        {"no network code", singleSlot(carrier("中国移动", nullptr)), false},
        {"empty network code", singleSlot(carrier("中国移动", "")), false},
        {"a device's name", singleSlot(carrier("iPhone", "00")), false},
        {"a pad's name", singleSlot(carrier("Apple iPad Carrier", "01")), false},
        {"dual slot, one SIM and one empty slot",
         {{"cellular", {{"slots", {{"0000000100000002", carrier("", nullptr)}}}}}}, false},
        {"dual slot, empty slot list", {{"cellular", {{"slots", {{"0000000100000001", nullptr}}}}}}, true},
        {"dual slot below version 12 judges the subscriber only",
         {{"identity", {{"systemVersion", "11.4"}}},
          {"cellular", {{"subscriberCarrier", carrier("中国联通", "01")}, {"slots", {{"0000000100000002", carrier("", nullptr)}}}}}},
         true},
        {"iPhone13,1 in China is single-slot",
         {{"identity", {{"modelIdentifier", "iPhone13,1"}}},
          {"cellular", {{"subscriberCarrier", carrier("中国联通", "01")}, {"slots", {{"0000000100000002", carrier("", nullptr)}}}}}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment per case keeps the handset patch, settings store and results list of
        // one case out of the next.
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        auto applied = host::device::Handset::current().apply(c.patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
        LogCapture log;
        auto recorder = std::make_shared<RecordingDelegate>();
        // Wired by hand rather than through the bench so the single report lands in this case's
        // own recorder.
        auto service = host::ClassRegistry::shared().create<SimTestService>("SimTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("Telephony"));
        item->setAppTestId(kTelephonyId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        local.env().mainLoop().runUntilIdle();
        // Exactly one report per case, so a late retry that reported twice would fail here.
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{c.passes ? 1 : 2});
        EXPECT_EQ(Util::deIntValueForKey("Telephony"), c.passes ? 1 : 2);
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("Telephony");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->type(), 1);
        if (!c.passes) {
            // The first check is not counted, so five counted retries plus it make the six checks
            // in the test's name.
            EXPECT_EQ(service->retryCheckCount(), 5) << "five counted checks after the first";
        }
    }
}

TEST_F(SimTestServiceTest, ASimThatBecomesReadablePassesAtTheNextCheck)
{
    applyHandset(singleSlot(nullptr));
    auto service = start();
    // Runs after the first counted check, before the second.
    host::RunLoop::main().post([] { ASSERT_TRUE(host::device::Handset::current().apply(singleSlot(carrier("中国电信", "11"))).ok()); });
    // Runs the loop until idle; the posted patch lands between checks, so the pass is found at
    // counted check two.
    turn();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(service->retryCheckCount(), 2);
    // Both stored values are 1 for a pass.
    EXPECT_EQ(stored("Telephony"), std::make_pair(1, std::int64_t{1}));
}

// In these cases only the listed dual models, with a region of CH, ZA or ZP and either spelling of
// the device-info selector, report two slots; a region of LL, an empty selector list, a null
// region, other models and a pad do not.
TEST_F(SimTestServiceTest, TwoPhysicalSlotsByModelAndRegion)
{
    struct Case {
        const char* identifier;
        json region;
        json respondsTo;
        bool dual;
    } cases[] = {
        {"iPhone12,1", "CH", {"deviceInfoForKey:"}, true},
        {"iPhone12,1", "ZA", {"_deviceInfoForKey:"}, true},
        {"iPhone15,2", "ZP", {"deviceInfoForKey:"}, true},
        {"iPhone12,1", "LL", {"deviceInfoForKey:"}, false},
        {"iPhone12,1", "CH", json::array(), false},
        {"iPhone12,1", nullptr, {"deviceInfoForKey:"}, false},
        {"iPhone10,3", "CH", {"deviceInfoForKey:"}, false},
        {"iPhone11,2", "CH", {"deviceInfoForKey:"}, false},
        {"iPhone14,6", "CH", {"deviceInfoForKey:"}, false},
        {"iPad8,1", "CH", {"deviceInfoForKey:"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.region.dump());
        host::ScopedAppEnvironment local;
        ASSERT_TRUE(host::device::Handset::current()
                        .apply(json{{"identity", {{"modelIdentifier", c.identifier}}},
                                    {"deviceInfo", {{"respondsTo", c.respondsTo}, {"values", {{"RegionCode", c.region}}}}}})
                        .ok());
        // Static, so it reads the handset patch directly with no service or item.
        EXPECT_EQ(SimTestService::localSupportDoubleCard(), c.dual);
    }
}

TEST_F(SimTestServiceTest, NetworkGenerations)
{
    const std::pair<const char*, int> cases[] = {
        {"CTRadioAccessTechnologyGPRS", 2}, {"CTRadioAccessTechnologyEdge", 2},
        {"CTRadioAccessTechnologyCDMA1x", 2}, {"CTRadioAccessTechnologyWCDMA", 3},
        {"CTRadioAccessTechnologyHSDPA", 3}, {"CTRadioAccessTechnologyHSUPA", 3},
        {"CTRadioAccessTechnologyCDMAEVDORev0", 3}, {"CTRadioAccessTechnologyCDMAEVDORevA", 3},
        {"CTRadioAccessTechnologyCDMAEVDORevB", 3}, {"CTRadioAccessTechnologyeHRPD", 3},
        {"CTRadioAccessTechnologyLTE", 4}, {"CTRadioAccessTechnologyNR", 0}, {"", 0},
    };
    for (const auto& [technology, generation] : cases) {
        SCOPED_TRACE(technology);
        // The three older generations map to 2, 3 and 4; NR and an empty name both yield 0.
        EXPECT_EQ(SimTestService::getNetworkClass(technology), generation);
    }
}

TEST_F(SimTestServiceTest, StoppingCancelsTheChecks)
{
    applyHandset(singleSlot(nullptr));
    auto service = start();
    // Stopping before the loop turns must drop the scheduled checks: no report follows and nothing
    // is stored.
    service->stopTest();
    turn();
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(stored("Telephony").first, 0);
}

} // namespace
