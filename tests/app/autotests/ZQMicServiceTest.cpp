/*
 * Drives the front and back microphone services through each outcome on a simulated handset. It
 * checks the verdict, the time at which it is stored and a line the run logs. Each case builds its
 * own app environment and grants microphone permission. It then applies a per-side JSON patch to
 * the handset and creates the service by class name from the registry, with a test item and a
 * recording delegate. Once the service has a microphone or a verdict, the clock moves in steps, so
 * a verdict stored too early or too late fails the case. The second test isolates the five-second
 * timeout that a refused play leads to.
 */
#include "AutoTestSupport.h"

#include "app/autotests/audio/ZQMicService.h"

using namespace autotest;
using nlohmann::json;

namespace {

// One microphone under test: the registry class to create, the settings key the verdict is stored
// under and read back from, the id given to the test item, and the name the handset patches use to
// address that microphone.
struct Side {
    const char* className;
    const char* key;
    std::int64_t id;
    const char* microphone;
};
// Every case of the first test runs once for each entry; the timeout test repeats the front
// entry's values by hand.
constexpr Side kSides[] = {{"ZQMicFrontService", "FrontMic", 0x20000, "Front"},
                           {"ZQMicBackService", "BackMic", 0x1000000, "Back"}};

class ZQMicServiceTest : public AutoTestBench {};

TEST_F(ZQMicServiceTest, VerdictsOfEachSide)
{
    // The patch is built from the side, so a microphone case changes only the microphone under
    // test; code is the one verdict expected and logLine a substring searched for in the captured
    // log.
    struct Case {
        const char* name;
        std::function<json(const Side&)> patch;
        TestResultCode code;
        double by;              // seconds after the start when the verdict is stored
        const char* logLine;    // a line the run logs, if any
    } cases[] = {
        {"the tone is heard", [](const Side&) { return json::object(); }, 1, 2.0, "passing rate is"},
        {"that microphone is broken",
         [](const Side& s) { return json{{"audio", {{"microphones", {{s.microphone, {{"broken", true}}}}}}}}; }, 2, 2.0,
         "min = 0.000 max = 0.000"},
        {"no such data source: the default input decides",
         [](const Side& s) { return json{{"audio", {{"microphones", {{s.microphone, nullptr}}}}}}; }, 1, 2.0,
         "can't find mic"},
        {"permission denied", [](const Side&) { return json{{"permissions", {{"microphone", {{"status", 2}}}}}}; }, 2,
         0.1, "not get auth"},
        {"the player cannot be made",
         [](const Side&) { return json{{"audio", {{"failingCalls", {{"AVAudioPlayer.init", -1}}}}}}; }, 2, 5.0,
         "handleTimeout"},
        {"noise alone spreads the peaks",
         [](const Side& s) {
             // With both speakers broken no tone is played back, so the recording holds only the
             // microphone's noise; the case still expects a pass.
             return json{{"audio",
                          {{"speakers", {{"Speaker", {{"broken", true}}}, {"Receiver", {{"broken", true}}}}},
                           {"microphones", {{s.microphone, {{"noise", 0.3}}}}}}}};
         },
         1, 2.0, "max diff is over 200"},
    };
    // Sides form the outer loop, and the trace names the side's class, so a failure shows which
    // subclass and which case.
    for (const auto& side : kSides) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(side.className) + ": " + c.name);
            // A fresh environment for each case, so handset patches, settings and the clock of one
            // case do not reach the next.
            host::ScopedAppEnvironment local;
            // The verdict is read back from the settings store below, so the store must exist
            // before the service runs.
            Util::createSettingsStoreIfAbsent();
            // Permission already given, so its answer comes on the main queue without another thread.
            ASSERT_TRUE(host::device::Handset::current().apply({{"permissions", {{"microphone", {{"status", 3}}}}}}).ok());
            // Applied after the grant, so the permission-denied case replaces status 3 with 2.
            auto applied = host::device::Handset::current().apply(c.patch(side));
            ASSERT_TRUE(applied.ok()) << applied.error().reason;
            // Captures the log from here on, so only this case's lines are searched.
            LogCapture log;
            auto recorder = std::make_shared<RecordingDelegate>();
            // Created by class name, so one code path covers both subclasses; a null result means
            // the name is not registered.
            auto service = host::ClassRegistry::shared().create<ZQMicService>(side.className);
            ASSERT_TRUE(service);
            auto item = std::make_shared<BaseTestItem>();
            item->setJsonKey(std::string(side.key));
            item->setAppTestId(side.id);
            service->setTestItem(item);
            service->setDelegate(recorder);
            service->startTest();
            // The permission's answer comes from another thread; the check starts when it is in.
            ASSERT_TRUE(local.runUntil([&] { return service->microphone() || !recorder->codes.empty(); },
                                       host::Seconds(0.5)));
            // Timing is measured from the moment the check began, not from startTest.
            const auto checked = local.loop().clock().now();
            // Verdicts due after 1 s stop 0.1 s short of their deadline; the permission case, due
            // at 0.1 s, gets no advance here. Example: by = 2.0 advances 1.9 s, checks that
            // nothing was reported, then 0.2 s more reaches 2.1 s.
            local.advance(host::Seconds(c.by > 1 ? c.by - 0.1 : 0));
            if (c.by > 1) {
                EXPECT_TRUE(recorder->codes.empty()) << "no verdict before " << c.by << " s";
                local.advance(host::Seconds(0.2));
            }
            // The elapsed time may not pass by + 0.1: 2.1 s for a 2.0 s verdict and 5.1 s for the
            // player failure.
            EXPECT_LE(local.loop().clock().now() - checked, host::Seconds(c.by + 0.1));
            // Exactly one verdict: a second delegate call also fails here, and the log is printed
            // with it.
            ASSERT_EQ(recorder->codes.size(), 1u) << log.text();
            EXPECT_EQ(recorder->codes[0], c.code);
            // The same code must be stored under the side's key.
            EXPECT_EQ(Util::deIntValueForKey(side.key), c.code);
            EXPECT_NE(log.text().find(c.logLine), std::string::npos) << log.text();
        }
    }
}

// Refusing play means no tone is ever heard, so the verdict can only come from the timeout.
TEST_F(ZQMicServiceTest, TheTimeOutFailsAtFiveSecondsNotBefore)
{
    applyHandset({{"permissions", {{"microphone", {{"status", 3}}}}},
                  {"audio", {{"failingCalls", {{"AVAudioPlayer.play", -1}}}}}});
    // The front side's class, key and id, as listed in kSides.
    auto service = make<ZQMicService>("ZQMicFrontService", "FrontMic", 0x20000);
    service->startTest();
    // Waits for the microphone rather than a verdict, since no verdict is expected until the
    // timeout.
    ASSERT_TRUE(env.runUntil([&] { return service->microphone() != nullptr; }, host::Seconds(0.5)));
    // 4.9 s after the microphone is ready: 0.1 s short of five seconds.
    advance(4.9);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_TRUE(service->playing()) << "a tone that never played keeps the collection open";
    // Crossing 5.0 s must give exactly one verdict, code 2.
    advance(0.2);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
}

} // namespace
