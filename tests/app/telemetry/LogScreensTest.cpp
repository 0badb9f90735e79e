/*
 * UI tests for the telemetry screens: the problem-report screen and the request log. For the
 * problem report they cover layout, the upload button following the text, the HUD for each upload
 * outcome and a real kind-zero upload through the log manager. For the request log they cover the
 * capture switch, recording with masked secrets, which requests are taken, the cap of 100 and the
 * screen's snapshot. The fixture pushes each screen onto a navigation controller with its bar
 * hidden, shown in a window, and saves screenshots as it goes. fetch sends a GET through the
 * shared HTTP client and runs the loop until the response arrives, for at most 30 seconds.
 */
#include "LogTestSupport.h"

#include "app/telemetry/ZQErrorReportViewController.h"
#include "app/telemetry/ZQReqLogURLProtocol.h"
#include "app/telemetry/ZQRequestLogCell.h"
#include "app/telemetry/ZQRequestLogViewController.h"
#include "host/net/HttpClient.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>

namespace {

using namespace host::ui;
namespace uit = host::ui::testing;
using logtest::LogStubTest;

class LogScreensTest : public LogStubTest {
protected:
    std::shared_ptr<Window> window;
    // Kept as members so the window and stack outlive showPushed; tests inspect nav later.
    std::shared_ptr<NavigationController> nav;

    void SetUp() override
    {
        LogStubTest::SetUp();
        // The screenshot directory must exist before the first shoot call.
        std::filesystem::create_directories(shotsDir());
    }

    static std::filesystem::path shotsDir() { return testsupport::shotsDirectory("telemetry"); }

    // A plain root screen with the screen under test pushed on it.
    void showPushed(std::shared_ptr<ViewController> screen)
    {
        auto root = std::make_shared<ViewController>();
        nav = std::make_shared<NavigationController>(root);
        // Hidden on the plain root; the request log screen must show it again, as checked later.
        nav->setNavigationBarHidden(true);
        window = testsupport::showInWindow(nav);
        nav->pushViewController(std::move(screen), false);
        // Advances the test clock past the push before laying out.
        testsupport::advanceBy(1);
        window->layoutIfNeeded();
    }

    void shoot(const std::string& name)
    {
        window->layoutIfNeeded();
        EXPECT_TRUE(uit::saveScreenshot(shotsDir() / (name + ".png")));
    }

    // Sends a GET through the shared client and waits for it.
    void fetch(const std::string& url, host::net::HttpRequest request = {})
    {
        bool done = false;
        // The caller's request is kept, with only its URL set, so marks set beforehand travel with
        // it.
        request.url = url;
        host::net::HttpClient::shared().send(std::move(request), [&](const host::net::HttpResponse&) { done = true; });
        ASSERT_TRUE(env.runUntil([&] { return done; }, host::Seconds(30)));
    }
};

// ---- Problem report screen ----

TEST_F(LogScreensTest, ProblemReportButtonFollowsTheText)
{
    auto screen = std::make_shared<ZQErrorReportViewController>();
    showPushed(screen);
    EXPECT_EQ(screen->navTitleLabel()->text(), "问题上报");
    auto& button = *screen->uploadButton();
    auto& text = *screen->textView();
    EXPECT_EQ(text.frame(), Rect(15, screen->navView()->frame().height() + 20, Screen::main().width() - 30, 130));
    // The text view sits 15 in from the left edge and 20 below the nav view, spans screen width
    // minus 30, and is 130 high. The button sits 30 below it, with the same width and a height of
    // 44.
    EXPECT_EQ(button.frame(), Rect(15, text.frame().maxY() + 30, text.frame().width(), 44));
    shoot("error_report_empty");

    struct Step {
        std::string action; // "type X" or "delete"
        bool enabled;
    };
    EXPECT_FALSE(button.isEnabled());
    // While disabled the button is dimmed to alpha 0.6.
    EXPECT_DOUBLE_EQ(button.alpha(), 0.6);
    EXPECT_FALSE(screen->placeholderLabel()->isHidden());

    // A single character enables the button and hides the placeholder.
    ASSERT_TRUE(uit::type(text, "黑"));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_DOUBLE_EQ(button.alpha(), 1.0);
    EXPECT_TRUE(screen->placeholderLabel()->isHidden());
    shoot("error_report_text");

    // Deleting the last character brings back the disabled state and the placeholder.
    ASSERT_TRUE(text.deleteBackward());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_DOUBLE_EQ(button.alpha(), 0.6);
    EXPECT_FALSE(screen->placeholderLabel()->isHidden());
}

TEST_F(LogScreensTest, ProblemReportOutcomes)
{
    struct Case {
        std::string name;
        std::optional<std::string> url;
        std::optional<std::string> message;
        HUDKind hud;
        std::string status;
        bool closes;
    };
    // Success shows a Success HUD and closes the screen. Failure shows an Error HUD with the
    // message after the colon; with no message, "~" takes its place and the screen stays.
    for (const auto& c : std::vector<Case>{
             {"success", "https://x/y.zip", std::nullopt, HUDKind::Success, "上传成功~", true},
             {"failure", std::nullopt, "token invalid", HUDKind::Error, "上传失败:token invalid", false},
             {"nil message", std::nullopt, std::nullopt, HUDKind::Error, "上传失败:~", false},
         }) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<ZQErrorReportViewController>();
        std::vector<std::string> sent;
        std::function<void(std::optional<std::string>, std::optional<std::string>)> pending;
        // Replaces the real upload with a stub that records the text and holds the completion, so
        // the test decides when and how the upload ends.
        screen->setUploader([&](const std::string& text, auto done) {
            sent.push_back(text);
            pending = done;
        });
        showPushed(screen);
        ASSERT_TRUE(uit::type(*screen->textView(), "扬声器无声"));
        ASSERT_TRUE(uit::tap(*screen->uploadButton()));
        ASSERT_EQ(sent, std::vector<std::string>{"扬声器无声"});
        EXPECT_EQ(uit::hudState().kind, HUDKind::Activity);
        EXPECT_EQ(uit::hudState().status, "正在上传...");
        // While uploading, an activity HUD shows with no mask.
        EXPECT_EQ(uit::hudState().mask, HUDMaskType::None);
        if (c.name == "failure")
            shoot("error_report_uploading");

        pending(c.url, c.message);
        // Lets the UI work queued by the completion run.
        env.runUntilIdle();
        EXPECT_EQ(uit::hudState().kind, c.hud);
        EXPECT_EQ(uit::hudState().status, c.status);
        if (c.name == "failure")
            shoot("error_report_failed");
        testsupport::advanceBy(1);
        // After one more time unit only the success case has popped the screen; the typed text
        // stays in every case.
        EXPECT_EQ(nav->viewControllers().back() != screen, c.closes);
        EXPECT_EQ(screen->textView()->text(), "扬声器无声");
        testsupport::advanceBy(2.5);
        // By 2.5 units later every HUD has gone.
        EXPECT_FALSE(HUD::isVisible());
    }
}

TEST_F(LogScreensTest, ProblemReportSendsAKindZeroUploadThroughTheLogManager)
{
    auto screen = std::make_shared<ZQErrorReportViewController>();
    showPushed(screen);
    ASSERT_TRUE(uit::type(*screen->textView(), "触摸失灵"));
    ASSERT_TRUE(uit::tap(*screen->uploadButton()));
    ASSERT_TRUE(env.runUntil([&] { return uit::hudState().kind == HUDKind::Success; }, host::Seconds(30)));
    auto posts = webhookPosts();
    ASSERT_EQ(posts.size(), 1u);
    auto content = nlohmann::json::parse(posts[0].body)["card"]["elements"][0]["text"]["content"].get<std::string>();
    // A feedback from this screen is labelled with the kind-zero problem type.
    EXPECT_EQ(content.rfind("**问题类型**: 主动反馈\n", 0), 0u);
    EXPECT_NE(content.find("*触摸失灵*"), std::string::npos);
}

// ---- Request log ----

TEST_F(LogScreensTest, CaptureIsOffUntilSwitchedOnAndTheScreenShowsNoRows)
{
    // Capture is off by default, so this request leaves no record.
    fetch(server->url() + "/health");
    EXPECT_TRUE(ZQLogManager::sharedManager().requestLogArr().empty());
    auto screen = ZQLogManager::sharedManager().requestLogViewController();
    EXPECT_EQ(screen->title(), "网络请求");
    showPushed(screen);
    // The screen from requestLogViewController is a ZQRequestLogViewController.
    auto* list = dynamic_cast<ZQRequestLogViewController*>(screen.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tableView()->numberOfRows(0), 0);
}

TEST_F(LogScreensTest, CapturedRequestsAreRecordedWithSecretsMasked)
{
    ZQLogManager::sharedManager().enableRequestLog();
    // A doubled registration would record each request twice, which the count of 2 below rules
    // out.
    ZQLogManager::sharedManager().enableRequestLog(); // a second switch-on changes nothing
    fetch(server->url() + "/health");
    fetch(server->url() + "/opt-app-service/inspection/upload-info");
    host::net::HttpRequest marked;
    marked.setMark(std::string(kApmRequestMarkKey));
    fetch(server->url() + "/health?taken=apm", marked);
    // Of the four requests, the marked one and the /frontapilog one are skipped, leaving two
    // records.
    fetch(server->url() + "/frontapilog");

    auto records = ZQLogManager::sharedManager().requestLogArr();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->method, "GET");
    EXPECT_EQ(records[0]->statusCode, 200);
    EXPECT_EQ(records[0]->url, server->url() + "/health");
    EXPECT_GE(records[0]->costTime, 0);
    EXPECT_NE(records[0]->data.find("ok"), std::string::npos);
    // The upload-info response carries storage credentials; both secret fields are masked as ***.
    const auto& credentials = records[1]->data;
    EXPECT_NE(credentials.find("\"accessKeySecret\":\"***\""), std::string::npos) << credentials;
    EXPECT_NE(credentials.find("\"securityToken\":\"***\""), std::string::npos) << credentials;
    auto secret = server->fixtures().load("oss/credentials").value()["data"]["accessKeySecret"].get<std::string>();
    // The fixture's real secret appears nowhere in the record.
    EXPECT_EQ(credentials.find(secret), std::string::npos);

    auto screen = ZQLogManager::sharedManager().requestLogViewController();
    showPushed(screen);
    auto* list = dynamic_cast<ZQRequestLogViewController*>(screen.get());
    ASSERT_EQ(list->tableView()->numberOfRows(0), 2);
    EXPECT_DOUBLE_EQ(list->tableView()->rowHeight(), 145);
    // This screen shows the bar the fixture hid.
    EXPECT_FALSE(nav->isNavigationBarHidden());
    shoot("request_log");
    // A later capture is not in the snapshot.
    fetch(server->url() + "/health");
    // The screen holds the list as it was when it was built; a later capture does not reach it.
    EXPECT_EQ(list->requestArray().size(), 2u);
}

TEST_F(LogScreensTest, RequestChoiceTable)
{
    struct Case {
        std::string url;
        bool marked;
        bool taken;
    };
    // The gateway address is taken and the two other https addresses are declined. The
    // custom-scheme URLs are taken, whatever the letter case of the scheme. A marked request is
    // declined even on the gateway address.
    for (const auto& c : std::vector<Case>{
             {"https://gateway.veltra.example/a", false, true},
             {"https://apm.veltra.example/frontapilog", false, false},
             {"https://crashlytics.example/x", false, false},
             {"myapp://frontapilog/crashlytics", false, true},
             {"MyApp://frontapilog", false, true},
             {"https://gateway.veltra.example/a", true, false},
         }) {
        SCOPED_TRACE(c.url);
        host::net::HttpRequest request("GET", c.url);
        if (c.marked)
            request.setMark(std::string(kApmRequestMarkKey));
        EXPECT_EQ(ZQReqLogURLProtocol::canInitWithRequest(request), c.taken);
    }
}

TEST_F(LogScreensTest, TheListKeepsTheNewestHundred)
{
    auto& manager = ZQLogManager::sharedManager();
    // 101 appends against a cap of 100: the oldest, x/0, is dropped, leaving x/1 through x/100.
    for (int i = 0; i < 101; ++i) {
        auto info = std::make_shared<ZQNetLogInfo>();
        info->url = "https://x/" + std::to_string(i);
        manager.appendRequestLog(info);
    }
    auto records = manager.requestLogArr();
    ASSERT_EQ(records.size(), 100u);
    EXPECT_EQ(records.front()->url, "https://x/1");
    EXPECT_EQ(records.back()->url, "https://x/100");
}

TEST_F(LogScreensTest, RedactionCoversJsonFormAndQuery)
{
    // Masks JSON string values, nested ones included, query parameters and form fields, and leaves
    // other text alone. In the first case the escaped quote inside the value does not end the
    // match early.
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {R"({"accessKeySecret": "abc\"d", "x": 1})", R"({"accessKeySecret": "***", "x": 1})"},
             {R"({"data":{"securityToken":"T0k"}})", R"({"data":{"securityToken":"***"}})"},
             {"https://h/p?a=1&securityToken=xyz&b=2", "https://h/p?a=1&securityToken=***&b=2"},
             {"accessKeySecret=s3&keep=1", "accessKeySecret=***&keep=1"},
             {"nothing secret", "nothing secret"},
         }) {
        SCOPED_TRACE(in);
        EXPECT_EQ(ZQNetLogInfo::redact(in), out);
    }
}

} // namespace
