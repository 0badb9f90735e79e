#include "ShellTestSupport.h"

#include "app/core/Util.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQAuthQrcodeViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/HUD.h"
#include "tests/support/BarcodeDecode.h"
#include "tests/support/LogCapture.h"

#include <httplib.h>

namespace {

using nlohmann::json;
using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;

const std::string kCheck = "/opt-app-service//app-authorization/qr-code/check";
const std::string kRefresh = "/opt-app-service//app-authorization/qr-code/refresh";
const std::string kConfirm = "/opt-app-service/app-authorization/qr-code/confirm";
const json kNotYet = {{"code", 200}, {"data", {{"authorized", false}}}};

class AuthQrcodeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host::ClassRegistry::shared().unregisterClass("ZQAuthQrcodeViewController");
        host::ClassRegistry::shared().registerClass<ZQAuthQrcodeViewController>("ZQAuthQrcodeViewController", "screen");
        m_firstReq = host::NotificationCenter::defaultCenter().addObserver(
            std::string(ZQReloadDataFirstReq), [this](const host::Notification&) { ++firstReqPosts; });
    }

    // The stub asks for authorisation in its version information; the chain stops with 100012 and the
    // start screen pushes the QR screen.
    ZQAuthQrcodeViewController* launchToQrScreen()
    {
        EXPECT_TRUE(server->fixtures().set("gateway/authorization", {{"required", true}}).ok());
        launch();
        EXPECT_TRUE(env.runUntil([&] { return stack().size() == 2 && !t::hudState().visible; }, host::Seconds(30)));
        env.runUntilIdle();
        return dynamic_cast<ZQAuthQrcodeViewController*>(t::topViewController());
    }

    // The screen alone above a stand-in, with the given authorisation data.
    std::shared_ptr<ZQAuthQrcodeViewController> showScreen(json authData)
    {
        auto screen = std::make_shared<ZQAuthQrcodeViewController>();
        screen->setAuthData(std::move(authData));
        showAboveStandIn(screen);
        return screen;
    }

    std::vector<stub::LoggedRequest> checks() const { return requests("GET", kCheck); }
    std::string lastCheckedToken() const
    {
        auto all = checks();
        if (all.empty())
            return {};
        for (const auto& [key, value] : all.back().queryItems)
            if (key == "token")
                return value;
        return {};
    }

    void addCheckReply(json reply, int status = 200, Fault::Kind kind = Fault::Kind::Json, int times = 1)
    {
        addFault("GET", kCheck, kind, status, std::move(reply), times);
    }

    // What a member of staff's app sends after scanning the code.
    int confirmAsStaff(const std::string& data, const std::string& employeeNo)
    {
        httplib::Client client("127.0.0.1", server->port());
        auto result = client.Post(kConfirm, json{{"data", data}, {"employeeNo", employeeNo}}.dump(), "application/json");
        if (!result)
            return -1;
        return json::parse(result->body).value("code", -1);
    }

    // A check answered only after 0.3 s of real time: the phone's clock stands still meanwhile (the
    // request counts as work in flight), so every tick that falls due finds it still out.
    void addSlowCheckReply(json reply) { addFault("GET", kCheck, Fault::Kind::Json, 200, std::move(reply), 1, 0.3); }

    bool veiled(ZQAuthQrcodeViewController& screen) { return !screen.refreshView()->isHidden(); }

    int firstReqPosts = 0;

private:
    host::ObserverToken m_firstReq;
};

TEST_F(AuthQrcodeTest, FirstPollOnTheFirstPassThenEveryTwoSecondsWithTheTokenEncoded)
{
    auto* screen = launchToQrScreen();
    ASSERT_NE(screen, nullptr);
    // The stub's tokens carry "+", "/" and "=": they arrive intact only when percent-encoded.
    const std::string token = screen->authData().value("token", "");
    ASSERT_NE(token.find('+'), std::string::npos);
    // The first check goes out without waiting for the interval.
    const auto shown = env.clock().now();
    ASSERT_TRUE(env.runUntil([&] { return !checks().empty(); }, host::Seconds(1.5)));
    EXPECT_EQ(checks().size(), 1u);
    EXPECT_LT(std::chrono::duration<double>(env.clock().now() - shown).count(), 1.5);
    EXPECT_EQ(lastCheckedToken(), token);
    EXPECT_NE(checks()[0].query.find("%2B"), std::string::npos) << checks()[0].query;

    const auto start = env.clock().now();
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 2; }, host::Seconds(10)));
    EXPECT_NEAR(std::chrono::duration<double>(env.clock().now() - start).count(), 2.0, 0.05);
    // Not yet authorised: polling goes on without a word.
    EXPECT_TRUE(screen->isPolling());
    EXPECT_FALSE(veiled(*screen));
    EXPECT_TRUE(fakes->overlays->errors.empty());
    shoot("auth_qr_polling");
}

TEST_F(AuthQrcodeTest, TheShownCodeDecodesAndAStaffConfirmationAuthorisesOnceAndResumesTheChain)
{
    auto* screen = launchToQrScreen();
    ASSERT_NE(screen, nullptr);
    t::settle(0.5);
    auto codes = testsupport::decodeBarcodes(t::screenshot());
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].type, testsupport::Decoded::Type::QrCode);
    EXPECT_EQ(codes[0].text, screen->authData().value("data", ""));

    // Not listed, or not active: the code stays unconfirmed.
    EXPECT_EQ(confirmAsStaff(codes[0].text, "E4242"), 10010);
    EXPECT_EQ(confirmAsStaff(codes[0].text, "E0999"), 10010);
    env.advance(host::Seconds(2));
    ASSERT_TRUE(env.runUntil([&] { return checks().size() >= 2 && !host::ui::HUD::isVisible(); }, host::Seconds(5)));
    EXPECT_EQ(screen->state(), ZQAuthQrcodeViewController::State::Polling);

    ASSERT_EQ(confirmAsStaff(codes[0].text, "E1001"), 200);
    ASSERT_TRUE(env.runUntil([&] { return firstReqPosts > 0; }, host::Seconds(10)));
    EXPECT_TRUE(Util::boolValueForKey(ZQAuthorizedKey));
    EXPECT_FALSE(screen->completeView()->isHidden());
    EXPECT_TRUE(screen->qrCodeImgView()->isHidden());
    shoot("auth_qr_authorised");

    // The resumed chain matches the model, pops the QR screen and ends on the home screen.
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    EXPECT_EQ(firstReqPosts, 1);
    const auto polled = checks().size();
    env.advance(host::Seconds(10));
    env.runUntilIdle();
    EXPECT_EQ(checks().size(), polled) << "polling ends with the authorisation";
}

// Codes the stub handed out whose modules, read with every barcode reader on, also gave a two-digit
// EAN-2 add-on: the screen shows one code, and reads back as one.
TEST_F(AuthQrcodeTest, TheShownCodeReadsBackAsOneCodeWhateverItsModules)
{
    for (const char* data : {"veltra-auth:305175600a52f09201496004", "veltra-auth:9cf2833cad357735dabbfb56",
                             "veltra-auth:eb8fe722cc3e34fa0958a978", "veltra-auth:ed5cf2ab835fd31d02a40cc0"}) {
        SCOPED_TRACE(data);
        // The stub does not know these tokens; its checks answer "not yet" so no veil covers the code.
        addCheckReply(kNotYet, 200, Fault::Kind::Json, -1);
        auto screen = showScreen({{"token", "t-1"}, {"data", data}});
        t::settle(0.5);
        ASSERT_TRUE(env.runUntil([&] { return !checks().empty(); }, host::Seconds(1)));
        env.runUntilIdle();
        ASSERT_FALSE(veiled(*screen));
        auto codes = testsupport::decodeBarcodes(t::screenshot());
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0].type, testsupport::Decoded::Type::QrCode);
        EXPECT_EQ(codes[0].text, data);
        server->requestLog().clear();
        server->faults().clear();
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(AuthQrcodeTest, CheckRepliesDecideBetweenPollingOnAndTheVeil)
{
    struct Case {
        const char* name;
        json reply;
        int status;
        Fault::Kind kind;
        bool veil;
        std::optional<std::pair<std::string, double>> message; // the request's error overlay
        bool hudError;                                         // the transfer failure's display
    };
    const std::vector<Case> cases = {
        {"not yet", {{"code", 200}, {"data", {{"authorized", false}}}}, 200, Fault::Kind::Json, false, std::nullopt, false},
        {"expired", {{"code", 19061011}, {"resultMessage", "二维码已失效"}}, 200, Fault::Kind::Json, true, std::nullopt, false},
        {"refused", {{"code", 500}, {"resultMessage", "服务繁忙"}}, 200, Fault::Kind::Json, true,
         std::make_pair(std::string("服务繁忙"), 2.0), false},
        // 200 without "data" says nothing about the code: it does not authorise.
        {"200 without data", {{"code", 200}, {"resultMessage", "数据缺失"}}, 200, Fault::Kind::Json, true,
         std::make_pair(std::string("数据缺失"), 2.0), false},
        {"transfer failure", nullptr, 503, Fault::Kind::Status, true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes->overlays->errors.clear();
        host::ui::HUD::dismiss();
        addCheckReply(c.reply, c.status, c.kind);
        auto screen = showScreen({{"token", "t-1"}, {"data", "veltra-auth:1"}});
        ASSERT_TRUE(env.runUntil([&] { return checks().size() >= 1 && screen->state() != ZQAuthQrcodeViewController::State::Polling; },
                                 host::Seconds(1)) ||
                    !c.veil);
        env.runUntilIdle();
        EXPECT_EQ(veiled(*screen), c.veil);
        EXPECT_EQ(screen->state(), c.veil ? ZQAuthQrcodeViewController::State::Paused : ZQAuthQrcodeViewController::State::Polling);
        EXPECT_FALSE(Util::boolValueForKey(ZQAuthorizedKey));
        EXPECT_EQ(firstReqPosts, 0);
        if (c.message) {
            ASSERT_EQ(fakes->overlays->errors.size(), 1u);
            EXPECT_EQ(fakes->overlays->errors[0], *c.message);
        } else {
            EXPECT_TRUE(fakes->overlays->errors.empty()) << testing::PrintToString(fakes->overlays->errors);
        }
        EXPECT_EQ(t::hudState().visible, c.hudError);
        if (c.veil) {
            // A paused screen polls no more, and the code stays visible under the veil.
            const auto polled = checks().size();
            env.advance(host::Seconds(6));
            EXPECT_EQ(checks().size(), polled);
            EXPECT_FALSE(screen->qrCodeImgView()->isHidden());
        }
        if (std::string(c.name) == "expired")
            shoot("auth_qr_veiled");
        server->requestLog().clear();
        server->faults().clear();
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

// The token and the code's text together authorise a phone: the log (what the viewer shows and the
// upload sends) has them masked, in the version information as in the check and the refresh.
TEST_F(AuthQrcodeTest, TheCodesTokenAndTextReachTheLogOnlyMasked)
{
    testsupport::LogCapture log;
    auto* screen = launchToQrScreen();
    ASSERT_NE(screen, nullptr);
    std::vector<json> codes = {screen->authData()};
    env.advance(host::Seconds(2));
    ASSERT_TRUE(env.runUntil([&] { return !checks().empty(); }, host::Seconds(5)));
    addCheckReply({{"code", 19061011}, {"resultMessage", "二维码已失效"}});
    env.advance(host::Seconds(2));
    ASSERT_TRUE(env.runUntil([&] { return veiled(*screen); }, host::Seconds(5)));
    ASSERT_TRUE(t::tapText("刷新二维码"));
    ASSERT_TRUE(env.runUntil([&] { return screen->authData() != codes.front(); }, host::Seconds(5)));
    codes.push_back(screen->authData());

    EXPECT_TRUE(log.contains("inspection-version-info")) << log.text();
    EXPECT_TRUE(log.contains("authorization_qr_code")) << log.text();
    EXPECT_TRUE(log.contains("app-authorization/refresh")) << log.text();
    for (const auto& code : codes) {
        const std::string token = code.value("token", "");
        const std::string data = code.value("data", "");
        ASSERT_GT(token.size(), 10u);
        ASSERT_GT(data.size(), 20u);
        EXPECT_FALSE(log.contains(token)) << token;
        EXPECT_FALSE(log.contains(data)) << data;
        // Not even the code's random part after its prefix.
        EXPECT_FALSE(log.contains(data.substr(data.find(':') + 1))) << data;
    }
}

TEST_F(AuthQrcodeTest, RefreshAcceptedPollsAtOnceWithTheNewTokenAndTheOldOneStopsWorking)
{
    auto* screen = launchToQrScreen();
    ASSERT_NE(screen, nullptr);
    const std::string oldToken = screen->authData().value("token", "");
    addCheckReply({{"code", 19061011}, {"resultMessage", "二维码已失效"}});
    env.advance(host::Seconds(2));
    ASSERT_TRUE(env.runUntil([&] { return veiled(*screen); }, host::Seconds(5)));

    server->requestLog().clear();
    const std::string oldData = screen->authData().value("data", "");
    ASSERT_TRUE(t::tapText("刷新二维码"));
    EXPECT_TRUE(screen->qrCodeImgView()->isHidden());
    EXPECT_FALSE(screen->activityIndicatorView()->isHidden());
    // The new code is checked without waiting for the next tick.
    ASSERT_TRUE(env.runUntil([&] { return !checks().empty(); }, host::Seconds(0.5)));
    auto refreshes = requests("POST", kRefresh);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(json::parse(refreshes[0].body), (json{{"oldToken", oldToken}}));
    const std::string newToken = screen->authData().value("token", "");
    EXPECT_NE(newToken, oldToken);
    EXPECT_EQ(lastCheckedToken(), newToken);
    EXPECT_FALSE(veiled(*screen));
    EXPECT_FALSE(screen->qrCodeImgView()->isHidden());
    EXPECT_TRUE(screen->activityIndicatorView()->isHidden());

    // The replaced code can no longer be confirmed; the new one can.
    EXPECT_EQ(confirmAsStaff(oldData, "E1001"), 19061011);
    auto codes = testsupport::decodeBarcodes(t::screenshot());
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].text, screen->authData().value("data", ""));
    EXPECT_EQ(confirmAsStaff(codes[0].text, "E1002"), 200);
    ASSERT_TRUE(env.runUntil([&] { return firstReqPosts > 0; }, host::Seconds(10)));
}

TEST_F(AuthQrcodeTest, RefreshRefusedOrFailedShowsTheVeilAgainWithTheCodeHidden)
{
    struct Case {
        const char* name;
        Fault::Kind kind;
        int status;
        json reply;
        std::optional<std::pair<std::string, double>> message;
        bool hudError;
    };
    const std::vector<Case> cases = {
        {"refused", Fault::Kind::Json, 200, {{"code", 500}, {"resultMessage", "刷新失败"}}, std::make_pair(std::string("刷新失败"), 2.0), false},
        {"failed", Fault::Kind::Status, 502, nullptr, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes->overlays->errors.clear();
        host::ui::HUD::dismiss();
        addCheckReply({{"code", 19061011}});
        auto screen = showScreen({{"token", "t-1"}, {"data", "veltra-auth:1"}});
        ASSERT_TRUE(env.runUntil([&] { return veiled(*screen); }, host::Seconds(5)));
        addFault("POST", kRefresh, c.kind, c.status, c.reply);
        screen->refreshQrCode();
        ASSERT_TRUE(env.runUntil([&] { return veiled(*screen); }, host::Seconds(5)));
        EXPECT_TRUE(screen->qrCodeImgView()->isHidden());
        EXPECT_TRUE(screen->activityIndicatorView()->isHidden());
        EXPECT_EQ(screen->authData().value("token", ""), "t-1");
        if (c.message) {
            ASSERT_EQ(fakes->overlays->errors.size(), 1u);
            EXPECT_EQ(fakes->overlays->errors[0], *c.message);
        }
        EXPECT_EQ(t::hudState().visible, c.hudError);
        server->faults().clear();
        server->requestLog().clear();
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(AuthQrcodeTest, ASlowServerGetsOneCheckAtATimeAndTheNextTickAfterItsReply)
{
    // The latest fault is taken first: the slow one answers the first check.
    addCheckReply(kNotYet, 200, Fault::Kind::Json, -1);
    addSlowCheckReply(kNotYet);
    // The first check goes out on the first pass after the screen is shown.
    const auto start = env.clock().now();
    auto screen = showScreen({{"token", "t-1"}, {"data", "veltra-auth:1"}});
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 1; }, host::Seconds(1)));
    // Three ticks fall due while the first check is still out: they send nothing.
    env.advance(host::Seconds(6) - (env.clock().now() - start));
    // The reply lets the next tick (8 s) check again; a tick that had not waited would have sent at 2 s.
    ASSERT_TRUE(env.runUntil([&] { return checks().size() >= 2; }, host::Seconds(10)));
    EXPECT_GE(std::chrono::duration<double>(env.clock().now() - start).count(), 7.99);
    env.runUntil([] { return host::RunLoop::main().externalWorkCount() == 0; }, host::Seconds(5));
    env.runUntilIdle();
    EXPECT_EQ(checks().size(), 2u);
    EXPECT_TRUE(screen->isPolling());
    EXPECT_FALSE(veiled(*screen));
}

TEST_F(AuthQrcodeTest, AnAuthorisationArrivingAfterAPauseChangesNothing)
{
    auto screen = showScreen({{"token", "t-1"}, {"data", "veltra-auth:1"}});
    addSlowCheckReply({{"code", 200}, {"data", {{"authorized", true}}}});
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 1; }, host::Seconds(1)));
    // The screen pauses (veiled) while the check is out; its "authorised" comes back and is ignored.
    screen->checkPassport(19061011);
    ASSERT_TRUE(env.runUntil([] { return host::RunLoop::main().externalWorkCount() == 0; }, host::Seconds(5)));
    env.runUntilIdle();
    EXPECT_FALSE(Util::boolValueForKey(ZQAuthorizedKey));
    EXPECT_EQ(firstReqPosts, 0);
    EXPECT_TRUE(screen->completeView()->isHidden());
    EXPECT_EQ(screen->state(), ZQAuthQrcodeViewController::State::Paused);
    EXPECT_TRUE(veiled(*screen));
    env.advance(host::Seconds(6));
    env.runUntilIdle();
    EXPECT_EQ(checks().size(), 1u);
}

TEST_F(AuthQrcodeTest, AnAuthorisationArrivingForAReplacedCodeChangesNothing)
{
    // The stub's own token, so that its refresh accepts it.
    auto* screen = launchToQrScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 1 && host::RunLoop::main().externalWorkCount() == 0; },
                             host::Seconds(2)));
    env.runUntilIdle();
    const std::string oldToken = screen->authData().value("token", "");
    addSlowCheckReply({{"code", 200}, {"data", {{"authorized", true}}}});
    env.advance(host::Seconds(2));
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 2; }, host::Seconds(1)));
    // A new code while the old one's check is out.
    screen->refreshQrCode();
    ASSERT_TRUE(env.runUntil([&] { return screen->authData().value("token", "") != oldToken; }, host::Seconds(0.2)));
    // The old check's "authorised" comes back and is ignored.
    ASSERT_TRUE(env.runUntil([] { return host::RunLoop::main().externalWorkCount() == 0; }, host::Seconds(5)));
    env.runUntilIdle();
    EXPECT_FALSE(Util::boolValueForKey(ZQAuthorizedKey));
    EXPECT_EQ(firstReqPosts, 0);
    EXPECT_TRUE(screen->completeView()->isHidden());
    EXPECT_FALSE(screen->qrCodeImgView()->isHidden());
    EXPECT_EQ(screen->state(), ZQAuthQrcodeViewController::State::Polling);
    // Polling goes on with the new code once the old check is out of the way.
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 3; }, host::Seconds(5)));
    EXPECT_EQ(lastCheckedToken(), screen->authData().value("token", ""));
}

TEST_F(AuthQrcodeTest, PollingStopsWhenTheScreenLeavesItsStackButNotUnderItsMenu)
{
    addCheckReply(kNotYet, 200, Fault::Kind::Json, -1);
    auto screen = showScreen({{"token", "t-1"}, {"data", "veltra-auth:1"}});
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 1; }, host::Seconds(1)));
    // Covered by another screen it goes on.
    nav->pushViewController(std::make_shared<shell_test::StandInScreen>(), false);
    ASSERT_TRUE(env.runUntil([&] { return checks().size() == 2; }, host::Seconds(5)));
    // A new start of the flow replaces the stack: no more checks.
    screen.reset();
    nav->setViewControllers({std::make_shared<shell_test::StandInScreen>()}, false);
    env.runUntilIdle();
    server->requestLog().clear();
    env.advance(host::Seconds(10));
    env.runUntilIdle();
    EXPECT_TRUE(checks().empty());
}

TEST_F(AuthQrcodeTest, NoAuthorisationDataPollsNothingAndDrawsNoCode)
{
    auto screen = showScreen(json::object());
    env.advance(host::Seconds(6));
    env.runUntilIdle();
    EXPECT_TRUE(checks().empty());
    EXPECT_EQ(screen->qrCodeImgView()->image(), nullptr);
}

} // namespace
