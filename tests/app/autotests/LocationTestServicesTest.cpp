/*
 * Drives the compass and GPS test services through the AutoTestBench fixture. Each test scripts
 * the simulated handset with JSON patches or injected headings and fixes, moves the clock with
 * turn() and advance(), then checks the codes the delegate recorded and the pair stored under the
 * item's key. Throughout, code 1 goes with a pass and 2 with a failure. Compass cases begin from a
 * quiet compass, so only the injected readings arrive. GPS cases set the permission and services
 * state first, then walk through the alerts, the trip to the settings and the return to the
 * foreground.
 */
#include "AutoTestSupport.h"

#include "app/autotests/BlueToothTestService.h"
#include "app/autotests/CompassTestService.h"
#include "app/autotests/GpsTestService.h"
#include "host/device/LocationManager.h"
#include "host/foundation/Bundle.h"

using namespace autotest;
using nlohmann::json;

namespace {

// Item ids handed to make for the two services; the compass one comes back as itemId in the
// station reply.
constexpr std::int64_t kCompassId = 0x100000;
constexpr std::int64_t kGpsId = 0x8000;

class CompassTestServiceTest : public AutoTestBench {
protected:
    // Builds the service through make and starts it at once, so any handset patch must be applied
    // before this call; station is passed through to the service unchanged.
    std::shared_ptr<CompassTestService> start(bool station = false)
    {
        auto service = make<CompassTestService>("CompassTestService", "Compass", kCompassId, station);
        service->startTest();
        return service;
    }
    // A phone whose compass gives nothing until told.
    void quietCompass() { applyHandset(json{{"location", {{"heading", nullptr}}}}); }
    // Injects one reading with only the magnetic heading set. In these cases -1 counts as invalid,
    // while 0, 42, 90 and 359.9 count as valid.
    void heading(double magnetic)
    {
        host::device::Heading h;
        h.magneticHeading = magnetic;
        host::device::Handset::current().injectHeading(h);
    }
};

// A valid heading gives a verdict within two turns, even after an invalid one. Invalid readings
// alone give nothing until the 4 s time-out.
TEST_F(CompassTestServiceTest, AValidHeadingPassesAndAnInvalidOneWaitsForTheTimeOut)
{
    struct Case {
        const char* name;
        std::vector<double> headings;
        double verdictAt;
        TestResultCode code;
    } cases[] = {
        {"north", {0}, 0, 1},
        {"just below a full turn", {359.9}, 0, 1},
        {"invalid then valid", {-1, 42}, 0, 1},
        {"invalid only", {-1, -1}, 4.0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the codes and quieting the compass again stop one case's codes and readings
        // from leaking into the next.
        delegate->codes.clear();
        quietCompass();
        LogCapture log;
        auto service = start();
        for (double h : c.headings)
            heading(h);
        turn();
        // A case with a verdict time brackets it: no code at verdictAt - 0.1, exactly one just
        // after.
        if (c.verdictAt > 0) {
            EXPECT_TRUE(delegate->codes.empty());
            // Worked for the invalid-only case: advancing 3.9 s must leave no code; 0.2 s more
            // reaches 4.1 s, past the 4 s time-out.
            advance(c.verdictAt - 0.1);
            EXPECT_TRUE(delegate->codes.empty());
            advance(0.2);
        } else {
            // The valid cases expect their verdict after two turns in all, so a second turn is
            // taken here.
            turn();
        }
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{c.code});
        // The stored pair is the code plus a second member that is 1 in an ordinary run (3 in
        // station mode below).
        EXPECT_EQ(stored("Compass"), std::make_pair(std::int32_t(c.code), std::int64_t{1}));
        EXPECT_TRUE(log.contains("magneticHeading = "));
        EXPECT_FALSE(service->locationManager()->isUpdatingHeading()) << "stopped with the verdict";
        // Resets the stored compass code before the next case.
        Util::enSaveForKeyWithIntValue("Compass", 0);
    }
}

// Each case gets its own environment and settings store, and builds the service by hand from the
// class registry, so the handset patch is in place before the service exists. All three must fail
// within 0.5 s, long before the 4 s time-out.
TEST_F(CompassTestServiceTest, NoHeadingHardwareOrAHeadingFailureFails)
{
    struct Case {
        const char* name;
        json handset;
        bool injectFailure;
        const char* logLine;
    } cases[] = {
        {"no heading hardware", {{"sensors", {{"heading", false}}}}, false, "没有指南针"},
        {"heading failure", {{"location", {{"heading", nullptr}}}}, true, nullptr},
        {"scripted heading failure", {{"location", {{"heading", nullptr}, {"headings", {{{"at", 0.3}, {"error", 3}}}}}}}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ScopedAppEnvironment local;
        Util::createSettingsStoreIfAbsent();
        auto applied = host::device::Handset::current().apply(c.handset);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
        auto recorder = std::make_shared<RecordingDelegate>();
        LogCapture log;
        auto service = host::ClassRegistry::shared().create<CompassTestService>("CompassTestService");
        auto item = std::make_shared<BaseTestItem>();
        item->setJsonKey(std::string("Compass"));
        item->setAppTestId(kCompassId);
        service->setTestItem(item);
        service->setDelegate(recorder);
        service->startTest();
        if (c.injectFailure)
            host::device::Handset::current().injectHeadingFailure(3);
        local.advance(host::Seconds(0.5));
        EXPECT_EQ(recorder->codes, std::vector<TestResultCode>{2}) << "at once, not at the time-out";
        // Only the missing-hardware case expects a particular log line.
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
    }
}

// A calibration request must not show the calibration screen, and a later valid heading still
// passes after two turns.
TEST_F(CompassTestServiceTest, TheCalibrationScreenIsNeverShown)
{
    quietCompass();
    auto service = start();
    host::device::Handset::current().injectHeadingCalibrationNeed();
    turn();
    EXPECT_EQ(service->locationManager()->calibrationsShown(), 0);
    heading(10);
    turn();
    turn();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

// With the second-run flag set and 2 already stored, startTest reports that 2 itself, clears the
// flag and never creates a location manager.
TEST_F(CompassTestServiceTest, AStoredResultIsReportedOnTheSecondRun)
{
    Util::saveForKeyWithBoolValue(kSecondCompassTestKey, true);
    Util::enSaveForKeyWithIntValue("Compass", 2);
    quietCompass();
    auto service = start();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2}) << "reported at once";
    EXPECT_FALSE(Util::boolValueForKey(kSecondCompassTestKey));
    EXPECT_EQ(service->locationManager(), nullptr) << "the compass is not asked";
}

// In station mode the verdict is stored with second member 3, and exactly one reply goes to the
// station under the station header, carrying type 5, the code and the compass item id. The failing
// case advances 4.1 s to pass the 4 s time-out; the passing one needs only 0.1 s after heading 90.
TEST_F(CompassTestServiceTest, StationModeCarriesTheStationTypeAndReportsAtStop)
{
    for (TestResultCode code : {1, 2}) {
        SCOPED_TRACE(code);
        delegate->codes.clear();
        StationReplies station;
        quietCompass();
        auto service = start(true);
        if (code == 1)
            heading(90);
        advance(code == 1 ? 0.1 : 4.1);
        EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{code});
        EXPECT_EQ(stored("Compass"), std::make_pair(std::int32_t(code), std::int64_t{3}));
        ASSERT_EQ(station.replies.size(), 1u);
        EXPECT_EQ(station.replies[0].payload, (json{{"type", 5}, {"data", {{"result", code}, {"itemId", kCompassId}}}}));
        EXPECT_EQ(station.replies[0].header, kStationHeader);
        Util::enSaveForKeyWithIntValue("Compass", 0);
    }
}

class GpsTestServiceTest : public AutoTestBench {
protected:
    std::shared_ptr<GpsTestService> start()
    {
        auto service = make<GpsTestService>("GpsTestService", "GPS", kGpsId);
        service->startTest();
        return service;
    }
    // The application delegate's part of a return to the foreground.
    void returned()
    {
        // The flag set here is read and removed by the check that the notification triggers, as
        // the settings-return test confirms.
        Util::saveForKeyWithBoolValue(kGpsConfigFromEnterForegroundKey, true);
        host::NotificationCenter::defaultCenter().post(kShouldStartGPSCheckNotification);
    }
    // Longitude is fixed and latitude defaults to 31.23. A negative accuracy marks that part of
    // the fix as missing, and such fixes are ignored.
    void fix(double horizontal, double vertical, double latitude = 31.23)
    {
        host::device::Location l;
        l.latitude = latitude;
        l.longitude = 121.47;
        l.horizontalAccuracy = horizontal;
        l.verticalAccuracy = vertical;
        host::device::Handset::current().injectLocation(l);
    }
    // Authorised, with no fix until one is injected.
    json authorised() { return {{"permissions", {{"location", {{"status", 4}}}}}, {"location", {{"fix", nullptr}}}}; }
};

// Each fix missing either accuracy is ignored and gives no code. The valid fix is 0.01 degree of
// latitude (about 1.1 km) from the earlier ones, so it clears the distance filter and passes,
// stored with second member 1.
TEST_F(GpsTestServiceTest, AFixWithValidAccuraciesPasses)
{
    applyHandset(authorised());
    auto service = start();
    turn();
    fix(5, -1);   // no altitude: ignored
    fix(-1, 5);   // no position: ignored
    turn();
    turn();
    EXPECT_TRUE(delegate->codes.empty());
    // Beyond the 100 m distance filter from the fixes delivered (and ignored) before.
    fix(5, 3, 31.24);
    turn();
    turn();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
    EXPECT_EQ(stored("GPS"), std::make_pair(1, std::int64_t{1}));
    // The location manager must have asked for the best accuracy.
    EXPECT_EQ(service->locationManager()->desiredAccuracy(), host::device::kLocationAccuracyBest);
}

TEST_F(GpsTestServiceTest, UndeterminedAccessGrantedAtThePromptPasses)
{
    // The default phone: access not determined, the prompt is granted, its fix arrives after 1 s.
    auto& phone = host::device::Handset::current();
    // Authorisation starts at 0 on the default handset; the single prompt is granted and its fix,
    // due at 1 s, passes by 1.5 s.
    ASSERT_EQ(phone.locationAuthorization(), 0);
    start();
    advance(1.5);
    EXPECT_EQ(phone.promptCount(host::device::PermissionKind::Location), 1);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(GpsTestServiceTest, DeniedAccessAlertAlreadySetFails)
{
    // Status 2 makes the service show a two-action alert, checked by title, message and action
    // titles; tapping the first action gives failure, stored as 2.
    applyHandset(json{{"permissions", {{"location", {{"status", 2}}}}}});
    auto service = start();
    turn();
    auto* alert = host::ui::testing::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "提示");
    EXPECT_EQ(alert->message(), "请在\"设置-隐私-定位服务\"选项中，允许" + host::Bundle::main().bundleName() + "访问你的位置，立刻开启");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "已设置");
    EXPECT_EQ(alert->actions()[1]->title(), "去设置");
    ASSERT_TRUE(host::ui::testing::tapAlertAction("已设置"));
    turn();
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(stored("GPS"), std::make_pair(2, std::int64_t{1}));
}

TEST_F(GpsTestServiceTest, AccessGrantedInTheSettingsPassesAfterTheReturn)
{
    // Tapping the second action opens the settings URL and puts the app in the background.
    // Granting access there changes nothing until the handset returns and returned() triggers a
    // check, which passes and removes the foreground flag.
    applyHandset(json{{"permissions", {{"location", {{"status", 2}}}}}});
    auto& phone = host::device::Handset::current();
    auto service = start();
    turn();
    ASSERT_TRUE(host::ui::testing::tapAlertAction("去设置"));
    turn();
    EXPECT_EQ(phone.openedURLs().back(), std::string(host::device::kOpenSettingsURLString));
    EXPECT_EQ(phone.applicationState(), host::device::ApplicationState::Background);
    phone.setLocationAccess(host::device::kLocationAuthorizedWhenInUse);
    turn();
    EXPECT_TRUE(delegate->codes.empty()) << "the change waits for the return";
    phone.returnFromSettings();
    returned();
    advance(1.5);
    EXPECT_FALSE(Util::boolValueForKey(kGpsConfigFromEnterForegroundKey)) << "the check removes the flag";
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(GpsTestServiceTest, LocationServicesOffShowTheirOwnAlert)
{
    // With location services off, a different alert appears. A check posted while it is up must
    // not stack a second alert; its second action opens the privacy settings URL and clears the
    // service's alert controller.
    applyHandset(json{{"location", {{"servicesEnabled", false}}}});
    auto service = start();
    turn();
    auto* alert = host::ui::testing::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "请在\"设置-隐私\"选项中，开启手机的定位功能，并允许" + host::Bundle::main().bundleName() + "访问你的位置");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "已打开");
    EXPECT_EQ(alert->actions()[1]->title(), "去打开");
    // A second check while it is up shows no second alert.
    returned();
    turn();
    EXPECT_EQ(host::ui::testing::visibleAlerts().size(), 1u);
    ASSERT_TRUE(host::ui::testing::tapAlertAction("去打开"));
    turn();
    EXPECT_EQ(host::device::Handset::current().openedURLs().back(), "App-Prefs:root=privacy");
    EXPECT_EQ(service->locationEnablAlertVC(), nullptr);
}

// One check runs at the start and one at each return with access still denied. Worked: 1 + 4
// returns = 5 checks, and the fifth, at the fourth return, fails.
TEST_F(GpsTestServiceTest, TheFifthCheckFails)
{
    applyHandset(json{{"permissions", {{"location", {{"status", 2}}}}}});
    auto& phone = host::device::Handset::current();
    start();
    turn();
    for (int visit = 1; visit <= 4; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(host::ui::testing::tapAlertAction("去设置"));
        turn();
        EXPECT_TRUE(delegate->codes.empty());
        phone.returnFromSettings();
        returned();
        turn();
    }
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2}) << "the fifth check, at the fourth return";
}

TEST_F(GpsTestServiceTest, ADenialReportedInFrontFails)
{
    // Not determined, and the operator refuses at the prompt: reported while the application is in front.
    applyHandset(json{{"permissions", {{"location", {{"status", 0}, {"answer", 2}}}}}});
    start();
    advance(0.5);
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{2});
    EXPECT_EQ(host::ui::testing::visibleAlert(), nullptr);
}

TEST_F(GpsTestServiceTest, AFixAfterStopReachesNothing)
{
    applyHandset(authorised());
    auto service = start();
    turn();
    // Held weakly so the test can see whether stopTest releases the running manager.
    std::weak_ptr<host::device::LocationManager> running = service->locationManager();
    ASSERT_TRUE(running.lock()->isUpdatingLocation());
    // stopTest swaps in a new location manager and stops observing checks, so the later fix
    // reaches no code and the stored code stays 0.
    service->stopTest();
    EXPECT_TRUE(running.expired()) << "a new manager in place of the running one, which is released";
    EXPECT_FALSE(service->isObservingChecks());
    fix(5, 5);
    advance(1);
    EXPECT_TRUE(delegate->codes.empty());
    EXPECT_EQ(stored("GPS").first, 0);
}

} // namespace
