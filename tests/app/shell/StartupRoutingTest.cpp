/*
 * Drives the start-up chain against the stub from launch and checks where it routes. A first
 * launch sends the five requests in order and ends with the home screen alone, while a second
 * launch with the flag stored sends nothing. Faults injected at each step route to a failure
 * screen above the start screen, storing a reason code, broadcasting it once and sometimes showing
 * an error toast. Notifications resume the chain partway, and the failure screens' refresh and
 * recheck controls lead back to home once the fault is cleared.
 */
#include "ShellTestSupport.h"

#include "app/core/Util.h"
#include "app/shell/LoadFailedViewController.h"
#include "app/shell/NotSupportViewController.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQHomeController.h"
#include "host/foundation/Bundle.h"
#include "host/ui/HUD.h"
#include "tests/support/Screenshots.h"

namespace {

using nlohmann::json;
using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;

class StartupRoutingTest : public ShellTest {};

TEST_F(StartupRoutingTest, FirstLaunchRunsTheChainInOrderThenMakesHomeTheOnlyScreen)
{
    // The overlay state is read right after launch, before any time advances.
    launch();
    // The loading overlay blocks touches without dimming (the first launch's channel match takes
    // it over with its own untexted one).
    EXPECT_TRUE(t::hudState().visible);
    EXPECT_EQ(t::hudState().mask, host::ui::HUDMaskType::Clear);
    ASSERT_TRUE(settle());

    // The exact order is asserted: channel match, trace id, version info, model match and item
    // codes.
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + shell_test::kChannelMatch, "GET " + shell_test::kTraceId,
                                                 "GET " + shell_test::kVersionInfo, "POST " + shell_test::kModelMatch,
                                                 "POST " + shell_test::kAppCodes}));
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    EXPECT_TRUE(Util::boolValueForKey(kIsInitDataLoadedKey));
    EXPECT_FALSE(t::hudState().visible);
    shoot("home");
}

TEST_F(StartupRoutingTest, SecondLaunchShowsHomeWithoutOverlayOrRequest)
{
    launch();
    ASSERT_TRUE(settle());
    ASSERT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    // Clearing the log leaves only the second launch's requests in it.
    server->requestLog().clear();

    launch();
    // With the flag stored, the overlay is not up even immediately after launch.
    EXPECT_FALSE(t::hudState().visible);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(paths().empty()) << testing::PrintToString(paths());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(StartupRoutingTest, FailureCodesRouteToTheirScreens)
{
    struct Case {
        const char* name;
        std::string method, path;
        Fault::Kind kind;
        int status;
        json reply;
        std::string screen;     // top of the stack afterwards
        std::int64_t code;      // stored under "load_init_data_failed_reason"
        bool toast;             // the error overlay after routing
        std::string failedText; // a text the failure screen shows (empty: not checked)
    };
    // An HTTP 200 reply whose body carries code 500, so the refusal comes from the body rather
    // than the status.
    const json refusedTrace = {{"code", 500}, {"resultMessage", "busy"}};
    const std::vector<Case> cases = {
        {"trace id refused", "GET", shell_test::kTraceId, Fault::Kind::Json, 200, refusedTrace, "LoadFailedViewController", 22, true, "错误码：22，TraceID 未获取"},
        {"counterfeit", "GET", shell_test::kVersionInfo, Fault::Kind::Json, 200, {{"code", 100011}, {"reason", "山寨"}}, "NotSupportViewController", 100011, false, "该手机检测鉴定为山寨机\n无法回收"},
        {"channel code", "GET", shell_test::kVersionInfo, Fault::Kind::Json, 200, {{"code", 100010}, {"reason", "渠道关闭"}}, "LoadFailedViewController", 100010, true, "错误码：100010，渠道关闭"},
        // A refusal without a reason still shows its code, with nothing after the comma.
        {"channel code without a reason", "GET", shell_test::kVersionInfo, Fault::Kind::Json, 200, {{"code", 100010}, {"reason", ""}}, "LoadFailedViewController", 100010, true, "错误码：100010，刷新"},
        {"questionnaire", "GET", shell_test::kVersionInfo, Fault::Kind::Json, 200, {{"code", 100013}, {"reason", ""}}, "ZQPrecheckViewController", 100013, false, ""},
        {"model not configured", "POST", shell_test::kModelMatch, Fault::Kind::Json, 200, {{"code", 100001}, {"reason", "x"}}, "LoadFailedViewController", 100001, true, "未匹配到质检型号，请先配置"},
        {"model match busy", "POST", shell_test::kModelMatch, Fault::Kind::Json, 200, {{"code", 9999}, {"reason", "稍后"}}, "LoadFailedViewController", 9999, true, "错误码：9999，稍后"},
        {"model not supported", "POST", shell_test::kModelMatch, Fault::Kind::Json, 200, {{"code", 4004}, {"reason", "不支持"}}, "NotSupportViewController", 100009, true, "抱歉，当前机型不支持标准检测"},
        {"server error", "GET", shell_test::kVersionInfo, Fault::Kind::Status, 500, nullptr, "LoadFailedViewController", 500, true, ""},
        {"connection dropped", "POST", shell_test::kModelMatch, Fault::Kind::Drop, 0, nullptr, "LoadFailedViewController", 0, true, ""},
        // An item-code reply that cannot be read must not leave the loading overlay up for ever.
        {"unreadable item codes", "POST", shell_test::kAppCodes, Fault::Kind::Garbage, 200, nullptr, "LoadFailedViewController", -2, true, ""},
    };
    // Each case starts clean: no faults, flag cleared, and the stored reason set to the sentinel
    // -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->faults().clear();
        Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, false);
        // Because of the -2 sentinel, the "unreadable item codes" case, which expects -2, can only
        // check that some other code was stored.
        Util::saveForKeyWithIntValue(kLoadInitDataFailedReasonKey, -2);
        addFault(c.method, c.path, c.kind, c.status, c.reply);
        std::vector<std::int64_t> broadcast;
        // Records the "object" entry of each failure broadcast, or -3 if it is missing.
        auto token = host::NotificationCenter::defaultCenter().addObserver(
            std::string(kInitDataLoadFailedNotification),
            [&](const host::Notification& n) { broadcast.push_back(n.userInfo.value("object", std::int64_t{-3})); });

        std::vector<std::string> overlays;
        launch();
        // Waits until any screen is pushed above the start screen, then samples the overlay in
        // that same turn before it can fade.
        ASSERT_TRUE(env.runUntil([&] { return stack().size() > 1; }, host::Seconds(30)));
        // The toast comes with the routing, in the same turn.
        auto hud = t::hudState();
        if (hud.visible && hud.kind == host::ui::HUDKind::Error)
            overlays.push_back(hud.status);
        env.advance(host::Seconds(1));
        env.runUntilIdle();

        auto names = stack();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names.front(), "SplashViewController");
        EXPECT_EQ(names.back(), c.screen);
        EXPECT_EQ(overlays.size(), c.toast ? 1u : 0u) << testing::PrintToString(overlays);
        // Every case must broadcast exactly once. For "model not supported" the server's 4004 is
        // stored and broadcast as 100009.
        ASSERT_EQ(broadcast.size(), 1u);
        if (c.code != -2) {
            EXPECT_EQ(Util::intValueForKey(kLoadInitDataFailedReasonKey), c.code);
            EXPECT_EQ(broadcast[0], c.code);
        } else {
            EXPECT_NE(Util::intValueForKey(kLoadInitDataFailedReasonKey), -2);
        }
        // Substring search over every visible text, because the failure text sits inside longer
        // label text.
        if (!c.failedText.empty()) {
            auto texts = t::visibleTexts();
            bool found = false;
            for (const auto& text : texts)
                found = found || text.find(c.failedText) != std::string::npos;
            EXPECT_TRUE(found) << testing::PrintToString(texts);
        }
        // No failure case sets the loaded flag.
        EXPECT_FALSE(Util::boolValueForKey(kIsInitDataLoadedKey));
        if (std::string(c.name) == "counterfeit")
            shoot("not_supported_counterfeit");
        if (std::string(c.name) == "model match busy")
            shoot("load_failed");
    }
}

TEST_F(StartupRoutingTest, AuthorisationResumesTheChainAndPopsItsScreenOnceTheModelMatches)
{
    auto info = server->fixtures().load("gateway/version_info");
    ASSERT_TRUE(info.ok());
    json withQr = info.value();
    // Adding an authorization QR code to the version-info fixture stops the chain at the
    // authorisation screen, with 100012 stored as the reason.
    withQr["data"]["authorization_qr_code"] = {{"qrCode", "abc"}};
    ASSERT_TRUE(server->fixtures().set("gateway/version_info", withQr).ok());
    launch();
    ASSERT_TRUE(env.runUntil([&] { return stack().size() == 2; }, host::Seconds(30)));
    settle();
    ASSERT_EQ(stack(), (std::vector<std::string>{"SplashViewController", "ZQAuthQrcodeViewController"}));
    EXPECT_EQ(Util::intValueForKey(kLoadInitDataFailedReasonKey), 100012);

    server->requestLog().clear();
    Util::saveForKeyWithBoolValue("ZQAuthorizedKey", true);
    // With authorisation stored, this notification resumes the chain at model match, so only the
    // last two requests are sent.
    host::NotificationCenter::defaultCenter().post(ZQReloadDataFirstReq);
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + shell_test::kModelMatch, "POST " + shell_test::kAppCodes}));
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(StartupRoutingTest, QuestionnaireResumesAtTheItemCodesForTheStoredProduct)
{
    addFault("GET", shell_test::kVersionInfo, Fault::Kind::Json, 200, {{"code", 100013}, {"reason", ""}});
    launch();
    ASSERT_TRUE(env.runUntil([&] { return stack().size() == 2; }, host::Seconds(30)));
    settle();
    server->faults().clear();
    server->requestLog().clear();
    // The product id stored here must be the one the item-code request sends, as the body check
    // below shows.
    Util::enSaveForKeyWithIntValue("product_id", 10086);
    host::NotificationCenter::defaultCenter().post(ZQReloadDataSecondReq);
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST " + shell_test::kAppCodes}));
    auto entries = server->requestLog().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].body.find("10086"), std::string::npos) << entries[0].body;
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(StartupRoutingTest, LoadFailedLinkRestartsTheFlowWithANewStartScreen)
{
    addFault("GET", shell_test::kVersionInfo, Fault::Kind::Status, 503);
    launch();
    ASSERT_TRUE(env.runUntil([&] { return stack().size() == 2; }, host::Seconds(30)));
    settle(5);
    ASSERT_EQ(stack().back(), "LoadFailedViewController");
    auto* failed = dynamic_cast<LoadFailedViewController*>(t::topViewController());
    ASSERT_NE(failed, nullptr);
    // A 503 status appears as its code followed by the comma.
    EXPECT_NE(failed->refreshLabelHtml().find("错误码：503，"), std::string::npos) << failed->refreshLabelHtml();

    server->faults().clear();
    // With the fault cleared, tapping the refresh link ends on the home screen alone.
    ASSERT_TRUE(t::tap(*failed->refreshLabel()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(StartupRoutingTest, LoadFailedTextWithAndWithoutReason)
{
    auto screen = std::make_shared<LoadFailedViewController>();
    screen->setErrorCode(7);
    // An empty reason keeps the code and its comma; nullopt below replaces that line with the
    // network hint.
    screen->setReason(std::string(""));
    EXPECT_EQ(screen->refreshLabelHtml(),
              "<a><font color='#000000'>获取质检项失败\n错误码：7，</font><font color='#2DBE60'>刷新</font></a>");
    screen->setReason(std::nullopt);
    EXPECT_EQ(screen->refreshLabelHtml(),
              "<a><font color='#000000'>获取质检项失败\n请查看网络连接后</font><font color='#2DBE60'>刷新</font></a>");
}

TEST_F(StartupRoutingTest, NotSupportedRecheckReplacesTheStackWithHomeOnSuccessAndStaysOnFailure)
{
    addFault("POST", shell_test::kModelMatch, Fault::Kind::Json, 200, {{"code", 4004}, {"reason", "不支持"}});
    launch();
    ASSERT_TRUE(env.runUntil([&] { return stack().size() == 2; }, host::Seconds(30)));
    settle(5);
    auto* screen = dynamic_cast<NotSupportViewController*>(t::topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->errorCode(), 100009);

    // Still refused: only the toast, the screen stays.
    ASSERT_TRUE(t::tap(*screen->recheckBtn()));
    EXPECT_TRUE(t::hudState().visible);
    ASSERT_TRUE(env.runUntil([&] { return t::hudState().kind == host::ui::HUDKind::Error; }, host::Seconds(30)));
    settle(5);
    EXPECT_EQ(stack().back(), "NotSupportViewController");

    server->faults().clear();
    ASSERT_TRUE(t::tap(*screen->recheckBtn()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
}

TEST_F(StartupRoutingTest, SplashScreenPicture)
{
    // Under this version-info fault, the stack is still just the start screen 0.3 s after launch,
    // when the picture is taken.
    addFault("GET", shell_test::kVersionInfo, Fault::Kind::None);
    launch();
    host::ui::testing::settle(0.3);
    t::saveScreenshot(testsupport::shotsDirectory("shell") / "splash.png");
    EXPECT_EQ(stack(), (std::vector<std::string>{"SplashViewController"}));
    settle();
}

} // namespace
