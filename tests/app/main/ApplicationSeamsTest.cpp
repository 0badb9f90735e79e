/*
 * Checks the seam registry behind AppSeam. In a fresh environment all seven seams in kSeams are
 * missing, and current() throws MissingSeamError naming the type. registerApplicationClasses
 * followed by installApplicationSeams fills every seam, and removing any single one makes
 * missingApplicationSeams report exactly that name until the seams are installed again. The last
 * test calls each installed implementation to show it is the application's own: the HUD error
 * overlay, the request fingerprint, the station report body, permission counting and the
 * profile-server stop.
 */
#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/core/ZQUsageEvents.h"
#include "app/identity/HttpServerConfig.h"
#include "app/main/AppStartupSteps.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraRequestFingerprint.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationReports.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/HUD.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using nlohmann::json;

// Every seam the application must install; the tests sort before comparing, so the order here does
// not matter.
const std::vector<std::string> kSeams = {"ZQUsageEvents", "VeltraRequestOverlays", "VeltraRequestFingerprint", "VeltraLogUploader",
                                         "ZQStationReports", "ZQAuthManaging", "AppStartupSteps"};

class ApplicationSeamsTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    // Creates the settings store, if absent, before each test body runs.
    bool store = Util::createSettingsStoreIfAbsent();
};

TEST_F(ApplicationSeamsTest, AFreshEnvironmentHasNoSeamAndAskingForOneThrows)
{
    auto missing = missingApplicationSeams();
    // Both lists are sorted before comparing because missingApplicationSeams is not relied on to
    // return them in any order.
    std::sort(missing.begin(), missing.end());
    auto all = kSeams;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(missing, all);
    EXPECT_THROW(AppSeam<ZQStationReports>::current(), MissingSeamError);
    // The thrown message must contain the missing type's name.
    try {
        AppSeam<VeltraLogUploader>::current();
        FAIL();
    } catch (const MissingSeamError& e) {
        EXPECT_NE(std::string(e.what()).find("VeltraLogUploader"), std::string::npos);
    }
}

TEST_F(ApplicationSeamsTest, TheApplicationInstallsEverySeamAndAMissingOneIsNamed)
{
    registerApplicationClasses();
    ASSERT_NO_THROW(installApplicationSeams());
    EXPECT_TRUE(missingApplicationSeams().empty());

    struct Case {
        std::string name;
        std::function<void()> remove;
    };
    const std::vector<Case> cases = {
        {"ZQUsageEvents", [] { AppSeam<ZQUsageEvents>::install(nullptr); }},
        {"VeltraRequestOverlays", [] { AppSeam<VeltraRequestOverlays>::install(nullptr); }},
        {"VeltraRequestFingerprint", [] { AppSeam<VeltraRequestFingerprint>::install(nullptr); }},
        {"VeltraLogUploader", [] { AppSeam<VeltraLogUploader>::install(nullptr); }},
        {"ZQStationReports", [] { AppSeam<ZQStationReports>::install(nullptr); }},
        {"ZQAuthManaging", [] { AppSeam<ZQAuthManaging>::install(nullptr); }},
        {"AppStartupSteps", [] { AppSeam<AppStartupSteps>::install(nullptr); }},
    };
    // Makes sure the case table covers every name in kSeams.
    ASSERT_EQ(cases.size(), kSeams.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing nullptr removes one seam; installApplicationSeams restores it, so each case
        // starts from a full set.
        c.remove();
        EXPECT_EQ(missingApplicationSeams(), std::vector<std::string>{c.name});
        installApplicationSeams();
        EXPECT_TRUE(missingApplicationSeams().empty());
    }
}

TEST_F(ApplicationSeamsTest, TheInstalledImplementationsAreTheApplicationsOwn)
{
    registerApplicationClasses();
    installApplicationSeams();

    // The shared UI's error overlay: the application's error image, for the time given.
    AppSeam<VeltraRequestOverlays>::current().showError("签名错误", 2.0);
    auto& hud = host::ui::HUD::shared();
    EXPECT_EQ(hud.kind(), host::ui::HUDKind::Error);
    EXPECT_EQ(hud.status(), "签名错误");
    EXPECT_NE(hud.errorImage(), nullptr);
    EXPECT_DOUBLE_EQ(hud.maximumDismissTimeInterval(), 2.0);

    // Request monitoring's fingerprint.
    auto fields = AppSeam<VeltraRequestFingerprint>::current().headerFields("Veltra/3.2.0", "http://127.0.0.1/x");
    EXPECT_TRUE(fields.contains("nuvra")) << fields.dump();

    // The report builder's station report carries the report's keys.
    auto body = AppSeam<ZQStationReports>::current().aiReport();
    EXPECT_TRUE(body.is_object());
    EXPECT_FALSE(body.empty());

    // The permission helper counts from the phone; with the microphone decided its chain asks nothing.
    auto& handset = host::device::Handset::current();
    // With camera 3, microphone 2 and location 4 the count is 1; moving location to 2 raises it to
    // 2, so location 2 counts as unauthorized and location 4 does not.
    handset.setPermissionStatus(host::device::PermissionKind::Camera, 3);
    handset.setPermissionStatus(host::device::PermissionKind::Microphone, 2);
    handset.setLocationAuthorization(4);
    auto& auth = AppSeam<ZQAuthManaging>::current();
    EXPECT_EQ(auth.unauthorizedCount(), 1);
    handset.setLocationAuthorization(2);
    EXPECT_EQ(auth.unauthorizedCount(), 2);
    auth.requestAuth();
    env.runUntilIdle();
    EXPECT_TRUE(handset.promptOrder().empty());
    // The start-up steps stop the real profile server (the phone declines the profile it opens).
    ASSERT_TRUE(handset.apply(R"({"profileService": {"answer": "decline"}})").ok());
    auto& profileServer = HttpServerConfig::defaultHttpServerConfig();
    // The profile server is started first, so that stopProfileServer has a running server to stop.
    ASSERT_TRUE(profileServer.startHttpServerWithConfigName("uuid"));
    AppSeam<AppStartupSteps>::current().stopProfileServer();
    EXPECT_FALSE(profileServer.httpServerIsRunning());
}

} // namespace
