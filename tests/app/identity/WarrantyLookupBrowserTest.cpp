// The warranty lookup in the real browser engine against the stub's coverage page: the page loads
// over loopback, the lookup writes the form and submits it by script, and reads the answer back.
#include "tests/support/StubTest.h"
#include "tests/support/LogCapture.h"

#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/QueryWarrantyView.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/DateFormat.h"
#include "host/ui/BrowserEngine.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/Window.h"
#include "tests/support/ScreenBench.h"

namespace {

namespace ui = host::ui;
using nlohmann::json;

class WarrantyLookupBrowserTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        // The skip comes before StubTest::SetUp, so a skipped run never starts the stub server or
        // shows a window, which is why TearDown checks both before using them.
        if (!ui::BrowserEngine::shared())
            GTEST_SKIP() << "chromium-headless-shell is not installed";
        StubTest::SetUp();
        registerSharedUIClasses();
        registerIdentityClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        ui::HandsetScreenProvider::install();
        window = testsupport::showInWindow(std::make_shared<ui::ViewController>());
        // The end date is 90 days of wall clock ahead, written in the page's own date pattern, so
        // the stub's result text and the label the test expects carry the same string.
        const std::string end = host::DateFormat::formatTime(
            host::AppEnvironment::current().clock().wallNow() + std::chrono::hours(24 * 90), "yyyy年MM月dd日");
        // The stub's coverage page knows two serials, one valid with an end date and one expired,
        // and is given the two captcha answers as a list.
        setFixture("vendor/coverage",
                   json{{"serials", {{"F2LXK0ABCDEF", {{"validity", "保修状态：有\xEF\xBB\xBF效"}, {"resultText", "有限保修\n预计到期日：" + end}}},
                                     {"DNPXQ1EXPIRED", {{"validity", "保修状态：已过期"}, {"resultText", "有限保修"}}}}},
                        {"captchas", {"K7Q2", "M3X9"}}});
        endDate = end;
    }
    void TearDown() override
    {
        // The window is hidden first so the view leaves the screen before the stub server is torn
        // down.
        if (window)
            window->setHidden(true);
        if (server)
            StubTest::TearDown();
    }
    // Polls in 0.05 s steps: each step runs the environment until the predicate holds or 0.05 s
    // pass, then moves the clock 0.05 s; the default 30 s gives 600 steps, 10 s gives 200, and a
    // last check follows the loop.
    bool waitFor(const std::function<bool()>& pred, double seconds = 30)
    {
        for (int i = 0; i < static_cast<int>(seconds / 0.05); ++i) {
            if (pred())
                return true;
            env.runUntil(pred, host::Seconds(0.05));
            env.advance(host::Seconds(0.05));
        }
        return pred();
    }
    std::shared_ptr<QueryWarrantyView> open()
    {
        auto host = window->rootViewController()->view();
        // The view sits below a 64-point top band and fills the rest of the root view, for example
        // a 375 by 667 root gives a frame of 0, 64, 375, 603.
        auto view = QueryWarrantyView::initWithFrame(ui::Rect{0, 64, host->bounds().width(), host->bounds().height() - 64});
        host->addSubview(view);
        return view;
    }
    std::size_t captchaFetches(const std::string& id)
    {
        std::size_t n = 0;
        // Each request whose path is exactly the captcha picture with that id adds one, since the
        // comparison's bool counts as 0 or 1.
        for (const auto& entry : server->requestLog().entries())
            n += entry.path == "/hk/zh/captcha/" + id + ".png";
        return n;
    }
    void submit(QueryWarrantyView& view, const std::string& serial, const std::string& captcha)
    {
        // The fields are weak pointers locked on use, so this assumes the form is still built.
        view.holder()->snNumberField.lock()->setText(serial);
        view.holder()->codeField.lock()->setText(captcha);
        view.holder()->findWarrantyBtn.lock()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }

public:
    using StubTest::addFault;

protected:
    std::shared_ptr<ui::Window> window;
    std::string endDate;
};

TEST_F(WarrantyLookupBrowserTest, ThePageIsFilledSubmittedAndRead)
{
    testsupport::LogCapture log;
    auto view = open();
    // The form's page loaded, and its captcha picture came from the page's own address (fetched by
    // the page's image and by the lookup).
    ASSERT_TRUE(waitFor([&] { return view->holder()->codeImageView.lock()->image() != nullptr; })) << log.text();
    EXPECT_EQ(captchaFetches("1"), 2u);

    // A wrong captcha: the page says so, and the next picture is fetched.
    submit(*view, "F2LXK0ABCDEF", "XXXX");
    // The lookup reports a rejected captcha through its log line, which is what the wait watches
    // for.
    ASSERT_TRUE(waitFor([&] { return log.contains("保修查询：验证码错误"); })) << log.text();
    ASSERT_TRUE(waitFor([&] { return captchaFetches("3") == 2; }, 10)) << "the page's next picture, read after 3 s";

    // The right captcha of the picture shown: the result page, read back.
    submit(*view, "F2LXK0ABCDEF", "K7Q2");
    // The wait also ends if the lookup removed itself, so a failed query stops the wait early and
    // the checks below then fail with the log attached.
    ASSERT_TRUE(waitFor([&] { return view->holder()->showWarrantyView->superview() != nullptr || !view->superview(); })) << log.text();
    EXPECT_EQ(view->holder()->warrantyResultLab.lock()->text(), "当前设备在保") << log.text();
    EXPECT_EQ(view->holder()->warrantyTimeLab.lock()->text(), "保修到期日：" + endDate);
    EXPECT_TRUE(view->isInWarranty());
    // A successful lookup keeps the queried serial under the IMEI key.
    EXPECT_EQ(Util::deStringValueForKey("IMEI"), "F2LXK0ABCDEF");
}

TEST_F(WarrantyLookupBrowserTest, AFailedQueryOrLoadEndsAsTheHandChosenPath)
{
    struct Case {
        const char* name;
        std::function<void(WarrantyLookupBrowserTest&)> arrange;
        bool submitForm;
    };
    // Each case arranges a stub fault; only the query case needs the form loaded and submitted
    // first.
    const Case cases[] = {
        {"HTTP 500 on the query",
         [](WarrantyLookupBrowserTest& t) { t.addFault("POST", "/hk/zh/", stub::Fault::Kind::Status, 500); }, true},
        {"a dropped first load",
         [](WarrantyLookupBrowserTest& t) { t.addFault("GET", "/hk/zh/", stub::Fault::Kind::Drop, 0, nullptr, 0, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared so the previous case's fault does not act on this case's loads.
        server->faults().clear();
        testsupport::LogCapture log;
        c.arrange(*this);
        auto view = open();
        if (c.submitForm) {
            ASSERT_TRUE(waitFor([&] { return view->holder()->codeImageView.lock()->image() != nullptr; })) << log.text();
            submit(*view, "F2LXK0ABCDEF", "K7Q2");
        }
        // Both cases must end with the lookup removing itself from its superview.
        ASSERT_TRUE(waitFor([&] { return !view->superview(); })) << log.text();
        EXPECT_TRUE(log.contains("保修查询：网络异常，请手动选择保修期")) << log.text();
        // Three seconds of clock let delayed work started by this case run before the next case
        // opens a new view.
        env.advance(host::Seconds(3));
    }
}

} // namespace
