// The warranty lookup against a coverage page that behaves as the vendor's: the web view's scripts are
// answered by a model of the page (form, errors, captcha, result), its captcha pictures come from a
// server on loopback, and the lookup's outcomes are read from its panel, the overlays and the store.
#include "tests/support/StubTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screenshots.h"

#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/QueryWarrantyView.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/DateFormat.h"
#include "host/graphics/ImageCodec.h"
#include "host/net/HttpServer.h"
#include "host/ui/HUD.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/Renderer.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/ScreenBench.h"

#include <regex>

namespace {

namespace ui = host::ui;
namespace uit = host::ui::testing;
using nlohmann::json;

// The vendor's page as the lookup's scripts see it.
struct CoveragePage {
    // What the result page shows for one serial, found by the serial last written into the form.
    struct Serial {
        std::string validity;  // the third result subheader
        std::string resultText; // the third result text
    };
    std::map<std::string, Serial> serials;
    std::string state = "form"; // form, result, error (an HTTP error page)
    std::string serial, captcha;
    // Index 0 holds the serial error and index 1 the captcha error; both are cleared on each
    // submit.
    std::string errors[2];
    // Bumped by each captcha-button click; both the picture path and the expected answer are built
    // from it.
    int captchaId = 1;
    bool failQuery = false;         // the query answers HTTP 500
    std::string shortSerialError;   // what the page says of an unknown serial
    // For captchaId 2 the answer is "AB2"; the right-captcha cases pass this value, so it always
    // matches the picture currently shown.
    std::string expectedCaptcha() const { return "AB" + std::to_string(captchaId); }

    // Scripts are matched by exact text; form scripts fail outside the form state, result scripts
    // fail outside the result state, and any other script fails as unknown, so an unexpected
    // script shows up as an error to the lookup.
    ui::WebView::ScriptResult run(ui::WebView& view, const std::string& script)
    {
        // The whole script must match, so the captured value runs from the first quote after the
        // equals sign to the final quote and may itself contain quotes.
        static const std::regex setField(R"(document\.getElementById\('(serial-number|captcha-input)'\)\.value='(.*)')");
        std::smatch m;
        const bool form = state == "form";
        auto fail = [](std::string why) { return ui::WebView::ScriptResult{nullptr, std::move(why)}; };
        if (script == "document.getElementsByClassName('hero-header')[0].innerText")
            return form ? ui::WebView::ScriptResult{"查看保障服务和支持范围", {}} : fail("TypeError: undefined");
        // rfind at position 0 is a starts-with test: any event-creation script succeeds with a
        // null value.
        if (script.rfind("var evt = document.createEvent", 0) == 0)
            return {nullptr, {}};
        if (script == "$('.captcha-image').attr('src')")
            return form ? ui::WebView::ScriptResult{"/captcha/" + std::to_string(captchaId) + ".png", {}} : fail("ReferenceError: $");
        for (int i = 0; i < 2; ++i)
            if (script == "document.getElementsByClassName('error')[" + std::to_string(i) + "].innerText")
                return form ? ui::WebView::ScriptResult{errors[i], {}} : fail("TypeError: undefined");
        // A click only advances the captcha id and loads nothing; the next read of the picture's
        // src gives the new path.
        if (script == "$('.captcha-button').trigger('click')") {
            ++captchaId;
            return {nullptr, {}};
        }
        if (std::regex_match(script, m, setField)) {
            if (!form)
                return fail("TypeError: null");
            // A value with an apostrophe fails as a syntax error and writes no field, as a quote
            // would break the real script.
            if (m[2].str().find('\'') != std::string::npos)
                return fail("SyntaxError: unexpected identifier");
            (m[1] == "serial-number" ? serial : captcha) = m[2];
            return {m[2].str(), {}};
        }
        // Outcomes are chosen in order: an HTTP failure, then an unknown serial, then a wrong
        // captcha, and only if none applies the result page.
        if (script == "document.getElementsByClassName('button-label')[0].dispatchEvent(evt)") {
            errors[0].clear();
            errors[1].clear();
            if (failQuery)
                state = "error";
            else if (!serials.count(serial))
                errors[0] = shortSerialError.empty() ? "请输入有效的序列号。" : shortSerialError;
            else if (captcha != expectedCaptcha())
                errors[1] = "请输入图片中显示的字符。";
            else
                state = "result";
            // Submitting the form loads the next page.
            view.loadRequest(view.url());
            return {true, {}};
        }
        // serials[serial] could insert an empty entry, but the result state is only reached when
        // the serial is in the map.
        if (script == "document.getElementsByClassName('result-subheader')[2].innerText")
            return state == "result" ? ui::WebView::ScriptResult{serials[serial].validity, {}} : fail("TypeError: undefined");
        if (script == "document.getElementsByClassName('result-text')[2].innerText")
            return state == "result" ? ui::WebView::ScriptResult{serials[serial].resultText, {}} : fail("TypeError: undefined");
        return fail("ReferenceError: unknown script");
    }
};

// A captcha picture: a small PNG.
std::string capturePng()
{
    // A 65 by 22 plain view rendered at scale 2 and encoded as PNG, enough for the lookup to get a
    // decodable picture.
    ui::View v(ui::Rect{0, 0, 65, 22});
    v.setBackgroundColor(ui::Color::fromRgb(0xE0E4F0));
    auto bytes = ui::pngData(ui::Renderer::renderView(v, 2));
    return std::string(bytes.begin(), bytes.end());
}

// The validity word with the embedded bytes between its characters, as the page writes it; one
// case drops them to show the lookup then reports no valid warranty.
const std::string kValid = "有\xEF\xBB\xBF效";

class WarrantyLookupTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        registerSharedUIClasses();
        registerIdentityClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        ui::HandsetScreenProvider::install();
        // Any picture path is answered with the same PNG and recorded, so tests can count fetches
        // and check which captcha id was asked for.
        pictures.route("GET", "/captcha/.*", [this](const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) {
            captchaPaths.push_back(request.path);
            response.setContent(png, "image/png");
        });
        // Port 0 lets the system pick a free port; the chosen one goes into the server override
        // below.
        auto port = pictures.start("127.0.0.1", 0);
        ASSERT_TRUE(port.ok());
        // The lookup's page lives where the single server is.
        ASSERT_TRUE(VeltraServerConfig::sharedInstance().setServerURLOverride("http://127.0.0.1:" + std::to_string(*port)));
        window = testsupport::showInWindow(std::make_shared<ui::ViewController>());
    }
    void TearDown() override
    {
        // The evaluator and load handler are process-wide defaults, so they are reset to keep this
        // page model out of later tests.
        ui::WebView::setDefaultScriptEvaluator({});
        ui::WebView::setDefaultLoadHandler({});
        window->setHidden(true);
        pictures.stop();
        StubTest::TearDown();
    }

    // loads gets the index of each web-view load, starting at 0, and returns an error text to fail
    // that load or nullopt to let it succeed; with no function every load succeeds.
    std::shared_ptr<QueryWarrantyView> open(std::function<std::optional<std::string>(int load)> loads = {})
    {
        auto host = window->rootViewController()->view();
        // The model of the page answers every web view's scripts and loads.
        auto page = this->page;
        ui::WebView::setDefaultScriptEvaluator([page](ui::WebView& web, const std::string& script) { return page->run(web, script); });
        // The counter lives behind a shared pointer so the copied handler keeps one count across
        // all its calls.
        auto count = std::make_shared<int>(0);
        ui::WebView::setDefaultLoadHandler([loads, count](ui::WebView&, const ui::WebView::Load&) -> std::optional<std::string> {
            return loads ? loads((*count)++) : std::nullopt;
        });
        auto view = QueryWarrantyView::initWithFrame(ui::Rect{0, 64, host->bounds().width(), host->bounds().height() - 64});
        host->addSubview(view);
        // The form's captcha comes over loopback: wait for it, or for the lookup to close itself on a failed
        // load (a loaded machine may take longer than one settle).
        env.runUntil([&] {
            auto image = view->holder()->codeImageView.lock();
            return !view->superview() || (image && image->image());
        }, host::Seconds(10));
        advanceWithReplies();
        return view;
    }
    // Seconds of clock time, with the loopback replies (captcha fetches, queries) waited for 0.2 s
    // before and 0.1 s after.
    void advanceWithReplies(double seconds = 0.5)
    {
        // With the default of 0.5 s, open and later checks get 0.2 s of replies, 0.5 s of clock,
        // then 0.1 s of replies.
        testsupport::runFor(0.2);
        testsupport::advanceBy(seconds);
        testsupport::runFor(0.1);
    }
    // Submits the form; the error overlays shown on the way, from their log lines (an error overlay
    // may give way to the next one at once).
    std::vector<std::string> query(QueryWarrantyView& view, const std::string& serial, const std::string& captcha)
    {
        // The capture lives only for this call, so just the overlays of this submission are
        // returned.
        testsupport::LogCapture log;
        view.holder()->snNumberField.lock()->setText(serial);
        view.holder()->codeField.lock()->setText(captcha);
        view.holder()->findWarrantyBtn.lock()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        advanceWithReplies(1);
        std::vector<std::string> shown;
        // The capture stops at the line break, so each match is one overlay's text after its
        // prefix.
        static const std::regex line("保修查询：([^\\n]*)");
        const std::string text = log.text();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            shown.push_back((*it)[1]);
        return shown;
    }
    static std::string dateIn(int days)
    {
        // Days are whole 24-hour spans from the wall clock, written in the page's date pattern,
        // which drops the time of day.
        return host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow() + std::chrono::hours(24 * days),
                                            "yyyy年MM月dd日");
    }
    // A released label gives "<gone>", so a comparison fails with a readable value instead of
    // dereferencing null.
    std::string text(const std::weak_ptr<ui::Label>& label) { return label.lock() ? label.lock()->text() : "<gone>"; }

    std::shared_ptr<CoveragePage> page = std::make_shared<CoveragePage>();
    host::net::HttpServer pictures{host::net::HttpServerEngine::General};
    std::vector<std::string> captchaPaths;
    // The PNG is rendered once per fixture and served for every captcha path.
    std::string png = capturePng();
    std::shared_ptr<ui::Window> window;
};

TEST_F(WarrantyLookupTest, OutcomesOfTheQuery)
{
    struct Case {
        const char* name;
        std::function<void(CoveragePage&)> arrange;
        std::string serial;
        bool rightCaptcha;
        std::string overlay;   // the error overlay's text ("" none)
        std::string result;    // the panel's result text ("" no panel)
        std::string time;      // the panel's end-date text
        bool inWarranty;
        std::int32_t code;
        bool closed;           // the lookup took itself away
        bool imeiStored;
        int captchaReloads;    // pictures fetched after the first (the form's page again, a new captcha)
    };
    // The page gives only a date, so an end 32 days ahead counts as 31 whole days left and stays
    // in warranty, while 31 days ahead is 30 days and some hours and is treated as expired.
    const std::string in31 = dateIn(32), in30 = dateIn(31);
    // Code 2075 appears only when the validity lacks the embedded bytes; an error of two
    // characters shows no overlay but reloads the form once; a subheader without the colon or an
    // end date without a second line closes the lookup with the network overlay, and the latter
    // still stores the serial.
    const Case cases[] = {
        {"31 whole days left", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：" + kValid, "有限保修\n预计到期日：" + in31}; },
         "F2LXK0ABCDEF", true, "", "当前设备在保", "保修到期日：" + in31, true, 0, false, true, 0},
        {"30 days and some hours", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：" + kValid, "有限保修\n预计到期日：" + in30}; },
         "F2LXK0ABCDEF", true, "", "当前设备已过保修期限", "保修到期日：" + in30, false, 0, false, true, 0},
        {"validity without the invisible character", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：有效", "x\n预计到期日：" + in31}; },
         "F2LXK0ABCDEF", true, "", "当前设备已过保修期限", "", false, 2075, false, true, 0},
        {"wrong serial", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：" + kValid, ""}; },
         "F2LXK0WRONG1", true, "序列号错误", "", "", false, 0, false, false, 2},
        {"wrong captcha: a new picture", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：" + kValid, ""}; },
         "F2LXK0ABCDEF", false, "验证码错误", "", "", false, 0, false, false, 2},
        {"an apostrophe writes nothing", [&](CoveragePage&) {}, "F2LXK0'ABC", true, "序列号插入错误", "", "", false, 0, false, false, 0},
        {"an error of two characters is none", [&](CoveragePage& p) { p.shortSerialError = "无效"; },
         "F2LXK0NOPE12", true, "", "", "", false, 0, false, false, 1},
        {"unreadable result page", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态" + kValid, ""}; },
         "F2LXK0ABCDEF", true, "网络异常，请手动选择保修期", "", "", false, 0, true, false, 0},
        {"end date without a second line", [&](CoveragePage& p) { p.serials["F2LXK0ABCDEF"] = {"保修状态：" + kValid, "预计到期日：" + in31}; },
         "F2LXK0ABCDEF", true, "网络异常，请手动选择保修期", "", "", false, 0, true, true, 0},
        {"HTTP 500 on the query", [&](CoveragePage& p) { p.failQuery = true; },
         "F2LXK0ABCDEF", true, "网络异常，请手动选择保修期", "", "", false, 0, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *page = CoveragePage{};
        captchaPaths.clear();
        // The stored IMEI is emptied so imeiStored reflects only this case.
        Util::enSaveForKeyWithStringValue("IMEI", std::string_view(""));
        // An overlay left by the previous case would otherwise count as visible here.
        ui::HUD::dismiss();
        c.arrange(*page);
        auto view = open();
        EXPECT_EQ(captchaPaths, std::vector<std::string>{"/captcha/1.png"}) << "the form's picture";
        EXPECT_TRUE(view->holder()->codeImageView.lock()->image());
        EXPECT_FALSE(uit::hudState().visible) << "正在加载... is gone with the page";
        std::optional<std::int32_t> handed;
        // The callback records the code the lookup hands on when continue is pressed.
        view->setDoNextBlock([&](std::int32_t code) { handed = code; });

        // "ZZ9" never equals an "AB" answer, so it is always rejected.
        auto errors = query(*view, c.serial, c.rightCaptcha ? page->expectedCaptcha() : "ZZ9");
        EXPECT_EQ(errors, c.overlay.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.overlay});
        if (c.name == std::string("an apostrophe writes nothing")) {
            // No evaluated script may name the serial field, showing the lookup refused the value
            // before writing it.
            for (const auto& script : view->webView().evaluatedScripts())
                EXPECT_EQ(script.find("serial-number"), std::string::npos) << script;
        }
        advanceWithReplies(4); // a new captcha takes 3 s
        // The form's first picture plus the reloads this case expects.
        EXPECT_EQ(captchaPaths.size(), 1u + c.captchaReloads);
        // After a rejection the picture is a new one.
        if (!c.overlay.empty() && c.captchaReloads == 2) {
            EXPECT_EQ(captchaPaths.back(), "/captcha/2.png");
        }
        EXPECT_EQ(view->superview() == nullptr, c.closed);
        // The key may be absent, so an empty value stands for nothing stored.
        EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), c.imeiStored ? c.serial : "");
        // The result panel counts as shown while showWarrantyView sits in a superview.
        const bool panel = view->holder()->showWarrantyView->superview() != nullptr;
        EXPECT_EQ(panel, !c.result.empty());
        if (panel) {
            EXPECT_EQ(text(view->holder()->warrantyResultLab), c.result);
            EXPECT_EQ(text(view->holder()->warrantyTimeLab), c.time);
            EXPECT_EQ(view->isInWarranty(), c.inWarranty);
            EXPECT_EQ(view->warrantyResult(), c.code);
            if (c.inWarranty)
                uit::saveScreenshot(testsupport::shotsDirectory("warranty") / "warranty-result.png");
            // Continue hands the warranty code to the do-next block and removes the lookup.
            view->holder()->continueBtn.lock()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
            EXPECT_EQ(handed, c.code);
            EXPECT_FALSE(view->superview());
        }
        // Views that stayed open are removed, then 3 s pass so delayed work ends before the next
        // case.
        view->removeFromSuperview();
        advanceWithReplies(3);
    }
}

TEST_F(WarrantyLookupTest, ADroppedFirstLoadClosesAndTheFormIsDrawn)
{
    // Only the first load fails; every later load succeeds.
    auto view = open([](int load) -> std::optional<std::string> {
        return load == 0 ? std::optional<std::string>("the connection was dropped") : std::nullopt;
    });
    EXPECT_EQ(uit::hudState().status, "网络异常，请手动选择保修期");
    EXPECT_FALSE(view->superview());
    advanceWithReplies(3);

    auto form = open();
    uit::saveScreenshot(testsupport::shotsDirectory("warranty") / "warranty-form.png");
    // Continue without a callback does nothing.
    form->showDetailView();
    form->holder()->continueBtn.lock()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(form->superview());
    form->goToSelectView();
    EXPECT_FALSE(form->superview());
}

TEST_F(WarrantyLookupTest, SettingsAddressByTheSystemVersion)
{
    struct Case {
        const char* version;
        std::string url;
    };
    // Versions below 10 open the prefs scheme, 10.0 opens App-Prefs, each at the About page.
    for (const auto& c : {Case{"9.3", "prefs:root=General&path=About"}, Case{"10.0", "App-Prefs:root=General&path=About"}}) {
        SCOPED_TRACE(c.version);
        // Both schemes are made openable so the opened URL is recorded rather than refused.
        ASSERT_TRUE(host::device::Handset::current()
                        .apply(json{{"identity", {{"systemVersion", c.version}}},
                                    {"openableSchemes", {"prefs", "App-Prefs", "http", "https"}}})
                        .ok());
        auto view = open();
        // The count is taken first so only the URL opened by this press is checked.
        const auto before = host::device::Handset::current().openedURLs().size();
        view->holder()->lookBtn.lock()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        advanceWithReplies();
        auto opened = host::device::Handset::current().openedURLs();
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.back(), c.url);
        view->removeFromSuperview();
    }
}

} // namespace
