/*
 * Looks up a phone's warranty on the vendor's coverage page without showing it: a one-point web
 * view loads the page and is driven by scripts, while the nib form takes the serial number and the
 * captcha. Each finished navigation either prepares the form (a click event and the captcha image)
 * or, once the form header is gone, reads the result. Both error slots are checked on every load.
 * The result goes to the panel in showDetailView, and continue hands m_warrantyResult to the
 * stored block. Script and network callbacks hold the view only weakly and drop late answers once
 * it is gone; an unreadable or unloaded page removes the view.
 */
#include "app/identity/QueryWarrantyView.h"

#include "app/core/LocalizedText.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/telemetry/ZQTelemetrySettings.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/ImageCodec.h"
#include "host/net/HttpClient.h"
#include "host/net/Url.h"
#include "host/ui/HUD.h"
#include "host/ui/Nib.h"
#include "host/ui/Screen.h"

#include <chrono>
#include <cmath>

using namespace host::ui;

namespace {

// Passed to configuredHost as the fallback host for the "WarrantyLookup" entry.
constexpr std::string_view kDefaultLookupHost = "checkcoverage.vendor.example";
// The validity word as the page writes it: "有", an invisible zero-width no-break space, "效".
constexpr std::string_view kValidWord = "有\xEF\xBB\xBF效";
// Several bytes in UTF-8, so afterColon skips by this constant's size and not by one.
constexpr std::string_view kFullWidthColon = "：";

// True only when every byte is an ASCII letter or digit, so no quote or backslash can end the
// single-quoted literal the text is pasted into. Empty text gives true because the loop never
// runs, so an empty field passes and is written as empty.
bool plainAsciiText(const std::string& text)
{
    for (unsigned char c : text)
        if (!std::isalnum(c) || c >= 0x80)
            return false;
    return true;
}

// What follows the first full-width colon; nothing without one.
std::optional<std::string> afterColon(const std::string& text)
{
    // Only the first colon counts: in "A：B：C" the result is "B：C".
    auto at = text.find(kFullWidthColon);
    if (at == std::string::npos)
        return std::nullopt;
    return text.substr(at + kFullWidthColon.size());
}

// The error overlay, and its line in the log (the overlay may give way to the next one at once).
void showError(std::string_view message, double seconds)
{
    LOG_INFO("保修查询：{}", message);
    HUDCategory::showErrorWithStatus(ZQLocalized(message), seconds);
}

} // namespace

// The query ends with an empty "sn=" value; the page opens with no serial, and showTime fills the
// serial into the page's field later.
std::string warrantyLookupPageURL()
{
    return VeltraServerConfig::sharedInstance().hostBase("https", ZQTelemetrySettings::configuredHost("WarrantyLookup", kDefaultLookupHost))
        + "/hk/zh/?sn=";
}

QueryWarrantyView::QueryWarrantyView() = default;

// The view is owned by a shared_ptr before build runs, because build and the callbacks it installs
// take weak references through sharedAs.
std::shared_ptr<QueryWarrantyView> QueryWarrantyView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<QueryWarrantyView>();
    view->setFrame(frame);
    view->build();
    return view;
}

WebView& QueryWarrantyView::webView()
{
    // Created on first use, so build, evaluate and loadCaptcha all reach the same web view.
    if (!m_webView)
        m_webView = std::make_shared<WebView>(Rect{0, 0, 1, 1});
    return *m_webView;
}

void QueryWarrantyView::build()
{
    setBackgroundColor(Color::white());
    m_holder = std::make_shared<WarrantyHolder>();
    if (auto nib = Nib::nibWithName(WarrantyHolder::kNibName))
        nib->instantiate(m_holder.get());
    if (m_holder->mainView) {
        addSubview(m_holder->mainView);
        m_holder->customViews();
    }
    // The buttons keep their handlers, so a handler holding the view strongly would keep it alive
    // after removal. A tap after the view is freed does nothing. connect captures weak by
    // reference, which holds only because connect runs inside build.
    std::weak_ptr<QueryWarrantyView> weak = sharedAs<QueryWarrantyView>();
    auto connect = [&](const std::weak_ptr<Button>& button, void (QueryWarrantyView::*action)()) {
        if (auto b = button.lock())
            b->addTarget(ControlEvent::TouchUpInside, [weak, action](Control&) {
                if (auto self = weak.lock())
                    ((*self).*action)();
            });
    };
    connect(m_holder->changeImgBtn, &QueryWarrantyView::changeCode);
    connect(m_holder->findWarrantyBtn, &QueryWarrantyView::showTime);
    connect(m_holder->selectBtn, &QueryWarrantyView::goToSelectView);
    connect(m_holder->continueBtn, &QueryWarrantyView::continueBtnAction);
    connect(m_holder->lookBtn, &QueryWarrantyView::toSystemCenter);
    // Only the settings button gets the green 0.5-point border and 4-point corners.
    if (auto look = m_holder->lookBtn.lock()) {
        look->layer()->setBorderWidth(0.5);
        look->layer()->setBorderColor(Color::fromRgb(0x27D26A));
        look->layer()->setCornerRadius(4);
    }

    auto& web = webView();
    // Of the system's web views only this one needs the real page and its scripts.
    web.setUsesBrowserEngine(true);
    web.setFrame(Rect{0, 0, 1, 1});
    // The page is never to be seen: one point, and nothing drawn past it.
    web.setClipsToBounds(true);
    // The view itself receives the navigation callbacks below.
    web.setNavigationDelegate(std::static_pointer_cast<WebViewNavigationDelegate>(sharedAs<QueryWarrantyView>()));
    addSubview(m_webView);
    // The loading overlay stays until didFinishNavigation or didFailNavigation dismisses it.
    web.loadRequest(warrantyLookupPageURL());
    HUD::showWithStatus(ZQLocalized("正在加载..."));
}

// Runs the script in the hidden page. then gets failed = true when the script throws, and its
// value is then meaningless. The answer is dropped when the view has gone or then is empty, which
// gives a fire-and-forget call.
void QueryWarrantyView::evaluate(const std::string& script,
                                 std::function<void(QueryWarrantyView&, const nlohmann::json&, bool)> then)
{
    std::weak_ptr<QueryWarrantyView> weak = sharedAs<QueryWarrantyView>();
    webView().evaluateJavaScript(script, [weak, then](const nlohmann::json& value, const std::optional<std::string>& error) {
        if (auto self = weak.lock(); self && then)
            then(*self, value, error.has_value());
    });
}

// Runs for the form page and again for the result page the submit leads to.
void QueryWarrantyView::didFinishNavigation(WebView&)
{
    HUD::dismiss();
    // innerText of a missing element throws, so a failed read means the form header is gone and
    // the result page is showing.
    evaluate("document.getElementsByClassName('hero-header')[0].innerText",
             [](QueryWarrantyView& self, const nlohmann::json&, bool failed) {
                 if (failed) {
                     self.getTimeAction();
                     return;
                 }
                 // Defines the page-global evt that showTime's last script dispatches, so a submit
                 // works only after this has run on the form page.
                 self.evaluate("var evt = document.createEvent( 'HTMLEvents' );evt.initEvent('click', true, false);", {});
                 self.readCaptcha();
             });
    // Slot 0 carries the serial-number message and slot 1 the captcha message; both are checked on
    // every load.
    checkErrorElement(0, localizableText("序列号错误"));
    checkErrorElement(1, localizableText("验证码错误"));
}

void QueryWarrantyView::didFailNavigation(WebView&, const std::string& error)
{
    // A page that never came (transport failure or time-out) has nothing to read.
    LOG_WARN("保修查询页面加载失败: {}", error);
    HUD::dismiss();
    // Also removes the lookup view, so the operator picks the period by hand.
    unreadable();
}

// A slot whose text is longer than 3 UTF-16 units counts as an error: a 2-character text is
// ignored and a 4-character one shows the message.
void QueryWarrantyView::checkErrorElement(int index, const char* message)
{
    const std::string script = "document.getElementsByClassName('error')[" + std::to_string(index) + "].innerText";
    evaluate(script, [message](QueryWarrantyView& self, const nlohmann::json& value, bool failed) {
        // Characters as the page shows them, not bytes.
        if (failed || !value.is_string() || host::TextEncoding::utf16Length(value.get<std::string>()) <= 3)
            return;
        showError(message, kPageErrorSeconds);
        // A new captcha is fetched so the next attempt uses a fresh image.
        self.changeCode();
    });
}

void QueryWarrantyView::readCaptcha()
{
    // Reads the image's src through the page's jQuery. A failed, non-string or empty answer leaves
    // the current picture unchanged.
    evaluate("$('.captcha-image').attr('src')", [](QueryWarrantyView& self, const nlohmann::json& value, bool failed) {
        if (!failed && value.is_string() && !value.get<std::string>().empty())
            self.loadCaptcha(value.get<std::string>());
    });
}

void QueryWarrantyView::loadCaptcha(const std::string& address)
{
    // Only an http(s) address, taken relative to the page's own.
    auto page = host::net::Url::parse(webView().url());
    // A relative src such as "/img?x" is resolved against the page's address; when the page
    // address does not parse, only an absolute address can succeed.
    auto resolved = page ? page->resolve(address) : host::net::Url::parse(address);
    if (!resolved || (resolved->scheme() != "http" && resolved->scheme() != "https")) {
        LOG_WARN("保修查询验证码地址不可用: {}", address);
        return;
    }
    std::weak_ptr<QueryWarrantyView> weak = sharedAs<QueryWarrantyView>();
    host::net::HttpRequest request("GET", resolved->toString());
    // The request is bounded to 30 seconds and a 2 MiB body.
    request.timeout = host::Seconds(30);
    request.maxResponseBytes = 2 * 1024 * 1024;
    host::net::HttpClient::shared().send(std::move(request), [weak](const host::net::HttpResponse& response) {
        // The answer may arrive after the view or its form is gone, and is then dropped.
        auto self = weak.lock();
        if (!self || !self->m_holder)
            return;
        auto picture = self->m_holder->codeImageView.lock();
        if (!picture)
            return;
        const auto& body = response.body;
        // Any status other than 200 clears the picture rather than leaving an old captcha in view.
        picture->setImage(response.statusCode == 200
                              ? imageFromData(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), 2)
                              : nullptr);
    });
}

void QueryWarrantyView::changeCode()
{
    HUD::showWithStatus(ZQLocalized("正在更新验证码..."));
    // The click's result is ignored: the wait and the re-read happen even when the trigger fails.
    evaluate("$('.captcha-button').trigger('click')", [](QueryWarrantyView& self, const nlohmann::json&, bool) {
        std::weak_ptr<QueryWarrantyView> weak = self.sharedAs<QueryWarrantyView>();
        // Waits kCaptchaWaitSeconds (3) so the page has time to swap the image before its src is
        // read again.
        host::DispatchQueue::main().after(host::Seconds(kCaptchaWaitSeconds), [weak] {
            auto me = weak.lock();
            if (!me)
                return;
            HUD::dismiss();
            me->readCaptcha();
        });
    });
}

void QueryWarrantyView::showTime()
{
    // Missing fields read as empty text.
    auto sn = m_holder->snNumberField.lock();
    auto code = m_holder->codeField.lock();
    const std::string serial = sn ? sn->text() : "";
    const std::string captcha = code ? code->text() : "";
    if (!plainAsciiText(serial)) {
        showError(localizableText("序列号插入错误"), kInsertErrorSeconds);
        return;
    }
    if (!plainAsciiText(captcha)) {
        showError(localizableText("验证码插入错误"), kInsertErrorSeconds);
        return;
    }
    // Three scripts in a chain: serial, then captcha, then the click, each run only after the
    // previous one succeeded.
    evaluate("document.getElementById('serial-number').value='" + serial + "'",
             [captcha](QueryWarrantyView& self, const nlohmann::json&, bool failed) {
                 if (failed) {
                     showError(localizableText("序列号插入错误"), kInsertErrorSeconds);
                     return;
                 }
                 self.evaluate("document.getElementById('captcha-input').value='" + captcha + "'",
                               [](QueryWarrantyView& me, const nlohmann::json&, bool failed) {
                                   if (failed) {
                                       showError(localizableText("验证码插入错误"), kInsertErrorSeconds);
                                       return;
                                   }
                                   // Dispatches the evt created in didFinishNavigation on the
                                   // page's first button label.
                                   me.evaluate("document.getElementsByClassName('button-label')[0].dispatchEvent(evt)",
                                               [](QueryWarrantyView&, const nlohmann::json&, bool) {
                                                   // Shown whatever the dispatch returned; the next
                                                   // didFinishNavigation or didFailNavigation dismisses
                                                   // it.
                                                   HUD::showWithStatus(ZQLocalized("正在查询..."));
                                               });
                               });
             });
}

void QueryWarrantyView::unreadable()
{
    showError(localizableText("网络异常，请手动选择保修期"), kUnreadableSeconds);
    removeFromSuperview();
}

void QueryWarrantyView::getTimeAction()
{
    // Reads the third result subheader (index 2); a failed read or no colon in it makes the result
    // unreadable.
    evaluate("document.getElementsByClassName('result-subheader')[2].innerText",
             [](QueryWarrantyView& self, const nlohmann::json& value, bool failed) {
                 auto validity = !failed && value.is_string() ? afterColon(value.get<std::string>()) : std::nullopt;
                 if (!validity) {
                     self.unreadable();
                     return;
                 }
                 // The typed serial is stored under "IMEI" before the branch, so both outcomes
                 // keep it.
                 if (auto sn = self.m_holder->snNumberField.lock())
                     Util::enSaveForKeyWithStringValue("IMEI", sn->text());
                 // A byte-for-byte comparison, invisible character included, so any other text
                 // counts as out of coverage.
                 if (*validity != kValidWord) {
                     if (auto result = self.m_holder->warrantyResultLab.lock())
                         result->setText(ZQLocalized("当前设备已过保修期限"));
                     if (auto time = self.m_holder->warrantyTimeLab.lock())
                         time->setText("");
                     // Only this path sets m_warrantyResult; showResultView leaves it as it was (0
                     // unless set earlier).
                     self.m_warrantyResult = kNotValidResult;
                     self.showDetailView();
                     return;
                 }
                 self.evaluate("document.getElementsByClassName('result-text')[2].innerText",
                               [](QueryWarrantyView& me, const nlohmann::json& text, bool failed) {
                                   // A failed script ends quietly; only an answer without a date
                                   // goes to unreadable.
                                   if (failed)
                                       return;
                                   auto date = text.is_string() ? getTimeString(text.get<std::string>()) : std::nullopt;
                                   if (!date) {
                                       me.unreadable();
                                       return;
                                   }
                                   me.showResultView(*date);
                               });
             });
}

std::optional<std::string> QueryWarrantyView::getTimeString(const std::string& answer)
{
    // The second line of the answer, after its first colon. "A\nB：X\nC" gives "X"; with no second
    // break the rest of the text is the line; with no break at all the result is nothing.
    auto firstBreak = answer.find('\n');
    if (firstBreak == std::string::npos)
        return std::nullopt;
    auto secondBreak = answer.find('\n', firstBreak + 1);
    const std::string line = answer.substr(firstBreak + 1, secondBreak == std::string::npos ? std::string::npos
                                                                                          : secondBreak - firstBreak - 1);
    return afterColon(line);
}

void QueryWarrantyView::showResultView(const std::string& dateText)
{
    // The date must match "yyyy年MM月dd日"; anything else ends as unreadable.
    auto end = host::DateFormat::parseTime(dateText, "yyyy年MM月dd日");
    if (!end) {
        unreadable();
        return;
    }
    const auto now = host::AppEnvironment::current().clock().wallNow();
    // Whole days from now to the date, as a calendar counts them (a part of a day does not count).
    const double seconds = std::chrono::duration<double>(*end - now).count();
    // With the end 45.5 days away, days is 45 and the phone is in warranty. At 30.9 days, days is
    // 30, which is not above kWarrantyDays (30), so it is not. A past date gives a negative count.
    const long days = static_cast<long>(std::trunc(seconds / 86400.0));
    m_isInWarranty = days > kWarrantyDays;
    if (auto result = m_holder->warrantyResultLab.lock())
        result->setText(ZQLocalized(m_isInWarranty ? "当前设备在保" : "当前设备已过保修期限"));
    if (auto time = m_holder->warrantyTimeLab.lock())
        time->setText(ZQLocalized("保修到期日：") + dateText);
    showDetailView();
}

void QueryWarrantyView::showDetailView()
{
    const double W = Screen::main().width();
    const double H = Screen::main().height();
    // Created once and reused; each call reframes it and adds it again, so a second result shows
    // in the same overlay.
    if (!m_dimView) {
        m_dimView = std::make_shared<View>();
        m_dimView->setBackgroundColor(Color::black().withAlpha(0.7));
    }
    // Covers a full screen starting 64 points above the lookup view's top.
    m_dimView->setFrame(Rect{0, -64, W, H});
    addSubview(m_dimView);
    if (m_holder->showWarrantyView) {
        m_dimView->addSubview(m_holder->showWarrantyView);
        // Centred on the lookup view, its centre 32 points above the view's; in the dimming view's
        // coordinates, which start 64 points higher.
        const Rect b = bounds();
        // For bounds 320 x 600: x = 160 − 140 = 20, y = 300 − 32 + 64 − 110 = 222 in the dimming
        // view. That is 158 in the lookup view, putting the panel's centre at 268, 32 above the
        // view's centre of 300.
        m_holder->showWarrantyView->setFrame(Rect{b.width() / 2 - 140, b.height() / 2 - 32 + 64 - 110, 280, 220});
    }
}

void QueryWarrantyView::goToSelectView() { removeFromSuperview(); }

void QueryWarrantyView::continueBtnAction()
{
    // Without a block the button does nothing and the view stays.
    if (!m_doNextBlock)
        return;
    m_doNextBlock(m_warrantyResult);
    removeFromSuperview();
}

// Opens the system settings at General › About.
void QueryWarrantyView::toSystemCenter() { SystemSettings::openSettingsPage("General&path=About"); }

void QueryWarrantyView::touchesBegan(const TouchSet& touches, const Event& event)
{
    View::touchesBegan(touches, event);
    // A touch outside the fields ends editing and so closes the keyboard.
    endEditing(true);
}
