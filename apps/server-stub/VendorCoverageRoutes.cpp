/*
 * Serves the stub's coverage-check page. GET gives the form at captcha 1, and each captcha picture
 * shows the fixture's answer for its id. POST checks the serial, then the captcha. A failed check
 * returns the form with an error and the next captcha id, and a passed one returns the result
 * page. Every inserted text is escaped.
 */
#include "VendorCoverageRoutes.h"

#include "StubServer.h"

#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"
#include "host/graphics/TextLayout.h"
#include "host/net/Url.h"

#include <string>

namespace stub {

namespace {

using host::net::HttpServerRequest;
using host::net::HttpServerResponse;

// Newlines become <br>, so multi-line fixture texts show as separate lines.
std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
    return out;
}

// The page's own helper: the "$" the lookup's scripts call (attribute of the first match, a click
// on every match), and the submit label that posts the form when it is clicked.
constexpr const char* kHelper = R"(<script>
function $(selector) {
  var found = document.querySelectorAll(selector);
  return {
    attr: function (name) { return found.length ? found[0].getAttribute(name) : undefined; },
    trigger: function (type) { for (var i = 0; i < found.length; i++) { found[i].click(); } return this; }
  };
}
</script>)";

// The submit button has type button, so only a click on its label, whose listener submits the
// form, posts sn, captcha and captchaId to /hk/zh/ form-encoded.
std::string formPage(int captchaId, const std::string& serial, const std::string& serialError, const std::string& captchaError)
{
    // The same id goes into the picture's address, the hidden captchaId field and the script's
    // counter, so a post tells which picture was shown; newCaptcha raises all three, e.g. 1 to 2.
    const std::string id = std::to_string(captchaId);
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>检查保障状态</title>") + kHelper +
           "</head><body>"
           "<h1 class=\"hero-header\">检查保障服务和支持范围</h1>"
           "<form id=\"coverage-form\" method=\"post\" action=\"/hk/zh/\">"
           "<input id=\"serial-number\" name=\"sn\" value=\"" + escapeHtml(serial) + "\">"
           "<div class=\"error\">" + escapeHtml(serialError) + "</div>"
           "<img class=\"captcha-image\" src=\"/hk/zh/captcha/" + id + ".png\">"
           "<button type=\"button\" class=\"captcha-button\" onclick=\"newCaptcha()\">换一张</button>"
           "<input id=\"captcha-input\" name=\"captcha\">"
           "<input type=\"hidden\" id=\"captcha-id\" name=\"captchaId\" value=\"" + id + "\">"
           "<div class=\"error\">" + escapeHtml(captchaError) + "</div>"
           "<button type=\"button\" class=\"submit\"><span class=\"button-label\">继续</span></button>"
           "</form>"
           "<script>"
           "var captchaId = " + id + ";"
           "function newCaptcha() { captchaId++; document.querySelector('.captcha-image').src = '/hk/zh/captcha/' + captchaId + '.png';"
           " document.getElementById('captcha-id').value = captchaId; }"
           "document.querySelector('.button-label').addEventListener('click', function () {"
           " document.getElementById('coverage-form').submit(); });"
           "</script></body></html>";
}

// Only the serial and the fixture's validity and result texts vary; the other lines are fixed.
std::string resultPage(const std::string& serial, const std::string& validity, const std::string& resultText)
{
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>保障状态</title></head><body>") +
           "<div class=\"result-subheader\">序列号：" + escapeHtml(serial) + "</div>"
           "<div class=\"result-text\">已验证的购买日期</div>"
           "<div class=\"result-subheader\">有效购买日期：已验证</div>"
           "<div class=\"result-text\">电话技术支持</div>"
           "<div class=\"result-subheader\">" + escapeHtml(validity) + "</div>"
           "<div class=\"result-text\">" + escapeHtml(resultText) + "</div>"
           "</body></html>";
}

// A captcha picture of ours: the answer's letters on a pale ground.
std::string captchaPng(const std::string& answer)
{
    // The canvas is 65 by 22, filled with the pale colour, and the answer is laid out from x 12.
    // An empty answer gives a picture with no text.
    host::ui::ImageContext canvas(host::ui::Size{65, 22}, 2, true);
    auto& context = canvas.context();
    context.setFillColor(host::ui::Color::fromRgb(0xE8ECF6));
    context.fillRect(host::ui::Rect{0, 0, 65, 22});
    host::ui::TextLayout::Options options;
    options.defaultFont = host::ui::Font::system(14);
    options.defaultColor = host::ui::Color::fromRgb(0x3A4A8C);
    host::ui::TextLayout::draw(context, host::ui::AttributedString(answer), host::ui::Rect{12, 2, 60, 20}, options);
    auto bytes = host::ui::pngData(canvas.image());
    return std::string(bytes.begin(), bytes.end());
}

std::string captchaAnswer(const nlohmann::json& fixture, long id)
{
    const auto& answers = fixture.value("captchas", nlohmann::json::array());
    if (!answers.is_array() || answers.empty() || id < 1)
        return {};
    // Ids start at 1 and cycle through the answers, e.g. with 3 answers id 5 picks index (5-1)%3 =
    // 1. Missing answers, id below 1 or a non-string entry give "".
    const auto& answer = answers[static_cast<std::size_t>(id - 1) % answers.size()];
    return answer.is_string() ? answer.get<std::string>() : std::string();
}

std::string formValue(const HttpServerRequest& request, const std::string& name)
{
    // The body is read as form-encoded pairs; the first field with the name wins, and a missing
    // one gives "".
    for (const auto& item : host::net::parseQuery(request.body))
        if (item.first == name)
            return item.second;
    return {};
}

} // namespace

void installVendorCoverageRoutes(StubServer& stub)
{
    stub.route("GET", "/hk/zh/?", [](const HttpServerRequest&, HttpServerResponse& response) {
        response.setContent(formPage(1, "", "", ""), "text/html; charset=utf-8");
    });
    stub.route("GET", "/hk/zh/captcha/([0-9]{1,6})\\.png", [&stub](const HttpServerRequest& request, HttpServerResponse& response) {
        auto fixture = stub.fixtures().load("vendor/coverage");
        // At most six digits, so stol cannot overflow. Id 0 and an unloadable fixture draw an
        // empty picture.
        const long id = std::stol(request.matches.at(1));
        response.setContent(captchaPng(fixture.ok() ? captchaAnswer(*fixture, id) : ""), "image/png");
    });
    stub.route("POST", "/hk/zh/?", [&stub](const HttpServerRequest& request, HttpServerResponse& response) {
        auto fixture = stub.fixtures().load("vendor/coverage");
        if (!fixture.ok()) {
            response.status = 500;
            response.setContent(fixture.error().reason, "text/plain");
            return;
        }
        const std::string serial = formValue(request, "sn");
        const std::string captcha = formValue(request, "captcha");
        long id = 1;
        // A missing or non-numeric captchaId leaves id at 1.
        try {
            id = std::stol(formValue(request, "captchaId"));
        } catch (...) {
        }
        const auto& serials = fixture->value("serials", nlohmann::json::object());
        auto known = serials.is_object() ? serials.find(serial) : serials.end();
        // The serial is checked first, so an unknown one gets only the serial error even when the
        // captcha is also wrong. The new form shows captcha id+1, e.g. 3 gives 4.
        if (!serials.is_object() || known == serials.end() || !known->is_object()) {
            response.setContent(formPage(static_cast<int>(id) + 1, serial, "请输入有效的序列号。", ""), "text/html; charset=utf-8");
            return;
        }
        // An empty captcha is always refused, so when the fixture gives no answer for the id, no
        // post can pass.
        if (captcha.empty() || captcha != captchaAnswer(*fixture, id)) {
            response.setContent(formPage(static_cast<int>(id) + 1, serial, "", "请输入图片中显示的字符。"), "text/html; charset=utf-8");
            return;
        }
        // A missing validity or resultText shows as empty text.
        response.setContent(resultPage(serial, known->value("validity", ""), known->value("resultText", "")),
                            "text/html; charset=utf-8");
    });
}

} // namespace stub
