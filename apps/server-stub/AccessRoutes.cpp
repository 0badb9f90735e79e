/*
 * Serves the operator-access requests from live state rather than fixed replies. One store of
 * authorisation codes links four routes: the version information issues a code when the
 * authorization fixture requires it, the check reports pending or authorised, a refresh retires
 * the old code and issues another, and a confirm from active staff authorises the code whose text
 * was scanned. The operator lookup decrypts the number and matches it against the staff fixture,
 * and the pre-check match validates answers against the question fixture before applying a quit
 * rule.
 */
#include "AccessRoutes.h"

#include "StubServer.h"

#include "host/crypto/Base64.h"
#include "host/crypto/BlockCipher.h"
#include "host/crypto/Bytes.h"
#include "host/crypto/Random.h"
#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace stub {

namespace {

using host::net::HttpServerRequest;
using host::net::HttpServerResponse;

// The codes the stub issued, by token.
struct AuthorizationCodes {
    // Pending until staff confirm it and Authorized after that; Replaced once refreshed, after
    // which check and confirm treat it as expired.
    enum class State { Pending, Authorized, Replaced };
    struct Code {
        std::string data;
        State state = State::Pending;
    };
    // Every read and change of byToken holds this mutex.
    std::mutex mutex;
    std::map<std::string, Code> byToken;

    // A token with "+", "/" and "=" in it, as the business's tokens have, and the text its QR code shows.
    nlohmann::json issue()
    {
        // Eighteen random bytes encode to exactly 24 base64 characters with no padding, so the
        // appended "+/=" is what gives every token those characters.
        std::string token = host::crypto::base64Encode(host::crypto::randomBytes(18)) + "+/=";
        std::string data = "veltra-auth:" + host::crypto::toHex(host::crypto::randomBytes(12));
        std::lock_guard lock(mutex);
        byToken[token] = Code{data, State::Pending};
        return {{"token", token}, {"data", data}};
    }
};

// A fixture that fails to load gives the fallback, so missing settings act as an empty object and
// every value() default applies.
nlohmann::json fixtureOr(StubServer& stub, const std::string& name, nlohmann::json fallback)
{
    auto loaded = stub.fixtures().load(name);
    return loaded.ok() ? *loaded : std::move(fallback);
}

// The error shape of the business's replies: the code, its message and null data.
nlohmann::json refusal(std::int64_t code, const std::string& message)
{
    return {{"code", code}, {"resultMessage", message}, {"data", nullptr}};
}

// The member of staff with this number when listed and active.
std::optional<nlohmann::json> activeStaff(StubServer& stub, const std::string& number)
{
    auto staff = fixtureOr(stub, "gateway/staff", nlohmann::json::object());
    if (!staff.contains("staff") || !staff["staff"].is_array())
        return std::nullopt;
    for (const auto& person : staff["staff"]) {
        // Only the first entry with the number counts: if it is inactive, a later active entry
        // with the same number is never reached.
        if (!person.is_object() || person.value("employeeNo", std::string()) != number)
            continue;
        if (!person.value("active", false))
            return std::nullopt;
        return person;
    }
    return std::nullopt;
}

std::string textOf(const nlohmann::json& value)
{
    // Numbers come back as their JSON text, so an employeeNo sent as 42 is looked up as "42";
    // other types give an empty text.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    return {};
}

// ---- authorisation ----

void versionInfo(StubServer& stub, AuthorizationCodes& codes, const HttpServerRequest& request,
                 HttpServerResponse& response)
{
    auto info = stub.fixtures().load("gateway/version_info");
    // Without a loadable fixture, the reply is left to replyWithFixture for the same name, and no
    // code is issued.
    if (!info.ok()) {
        stub.replyWithFixture(request, response, "gateway/version_info");
        return;
    }
    auto settings = fixtureOr(stub, "gateway/authorization", nlohmann::json::object());
    // A new pending code is stored on every version request, but only when the fixture sets
    // "required" and the reply has a data object.
    if (settings.value("required", false) && info->contains("data") && (*info)["data"].is_object())
        (*info)["data"]["authorization_qr_code"] = codes.issue();
    stub.replyWithJson(request, response, *info);
}

void checkCode(StubServer& stub, AuthorizationCodes& codes, const HttpServerRequest& request,
               HttpServerResponse& response)
{
    auto settings = fixtureOr(stub, "gateway/authorization", nlohmann::json::object());
    const std::string token = request.queryValue("token");
    // The lock covers only the lookup and the state read; both replies are written after it is
    // released.
    std::unique_lock lock(codes.mutex);
    auto it = codes.byToken.find(token);
    // An unknown token and a replaced one get the same expiry refusal, with the code and message
    // from the authorization fixture or these defaults.
    if (it == codes.byToken.end() || it->second.state == AuthorizationCodes::State::Replaced) {
        lock.unlock();
        response.setJson(refusal(settings.value("expiredCode", 19061011),
                                 settings.value("expiredMessage", std::string("二维码已失效"))));
        return;
    }
    const bool authorized = it->second.state == AuthorizationCodes::State::Authorized;
    lock.unlock();
    response.setJson({{"code", 200}, {"resultMessage", "success"}, {"data", {{"authorized", authorized}}}});
}

void refreshCode(StubServer& stub, AuthorizationCodes& codes, const HttpServerRequest& request,
                 HttpServerResponse& response)
{
    // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object and
    // gets the 400 refusal.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("oldToken") || !body["oldToken"].is_string()) {
        response.setJson(refusal(400, "oldToken 缺失"));
        return;
    }
    {
        std::lock_guard lock(codes.mutex);
        // The old code stops working once a new one is out.
        if (auto it = codes.byToken.find(body["oldToken"].get<std::string>()); it != codes.byToken.end())
            it->second.state = AuthorizationCodes::State::Replaced;
    }
    // issue() takes the mutex itself, so it must run after the scope above has released it.
    response.setJson({{"code", 200}, {"resultMessage", "success"}, {"data", codes.issue()}});
}

// What the staff's own app does after scanning the phone's code: {"data": the code's text,
// "employeeNo": the member of staff}.
void confirmCode(StubServer& stub, AuthorizationCodes& codes, const HttpServerRequest& request,
                 HttpServerResponse& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    const std::string data = body.is_object() ? textOf(body.value("data", nlohmann::json())) : "";
    const std::string number = body.is_object() ? textOf(body.value("employeeNo", nlohmann::json())) : "";
    // Staff are checked before the codes, so a number that is unlisted or inactive is refused even
    // with a live code.
    if (!activeStaff(stub, number)) {
        response.setJson(refusal(10010, "非在职店员，无法授权"));
        return;
    }
    std::lock_guard lock(codes.mutex);
    // Codes are matched by their text, not their token; an already authorised code can be
    // confirmed again, and only a replaced one is skipped.
    for (auto& [token, code] : codes.byToken) {
        if (code.data != data || code.state == AuthorizationCodes::State::Replaced)
            continue;
        code.state = AuthorizationCodes::State::Authorized;
        response.setJson({{"code", 200}, {"resultMessage", "success"}, {"data", {{"authorized", true}}}});
        return;
    }
    // No live code has that text: the same expiry refusal the check gives.
    auto settings = fixtureOr(stub, "gateway/authorization", nlohmann::json::object());
    response.setJson(refusal(settings.value("expiredCode", 19061011),
                             settings.value("expiredMessage", std::string("二维码已失效"))));
}

// ---- operator lookup ----

std::optional<std::string> decryptNumber(StubServer& stub, const std::string& base64)
{
    auto staff = fixtureOr(stub, "gateway/staff", nlohmann::json::object());
    std::string keyText = staff.value("requestKeyText", std::string());
    // The key is the first 16 bytes of requestKeyText; bytes past 16 are ignored and a shorter
    // text leaves the remaining key bytes zero.
    host::crypto::Bytes key(16, 0);
    std::copy_n(keyText.begin(), std::min<std::size_t>(keyText.size(), 16), key.begin());
    auto cipher = host::crypto::base64Decode(base64);
    // Bad base64 or a failed decryption gives no number, and the lookup then refuses it like an
    // unlisted one.
    if (!cipher)
        return std::nullopt;
    auto plain = host::crypto::aes128EcbDecrypt(*cipher, key);
    if (!plain)
        return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

void employeeLookup(StubServer& stub, const HttpServerRequest& request, HttpServerResponse& response)
{
    // A test that replaced the reply gets it as it is.
    if (stub.fixtures().isOverridden("gateway/employee")) {
        stub.replyWithFixture(request, response, "gateway/employee");
        return;
    }
    auto number = decryptNumber(stub, request.queryValue("employeeNo"));
    auto person = number ? activeStaff(stub, *number) : std::nullopt;
    if (!person) {
        LOG_INFO("server-stub: operator number not listed or not active");
        response.setJson(refusal(10010, "工号不存在或已停用"));
        return;
    }
    // Only the staff entry's id and name are returned, each as text.
    response.setJson({{"code", 200},
                      {"resultMessage", "success"},
                      {"data", {{"id", textOf((*person).value("id", nlohmann::json()))},
                                {"name", textOf((*person).value("name", nlohmann::json()))}}}});
}

// ---- pre-check match ----

void precheckMatch(StubServer& stub, const HttpServerRequest& request, HttpServerResponse& response)
{
    if (stub.fixtures().isOverridden("gateway/precheck_match")) {
        stub.replyWithFixture(request, response, "gateway/precheck_match");
        return;
    }
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("details") || !body["details"].is_array()) {
        response.setJson(refusal(400, "details 缺失"));
        return;
    }
    auto questions = fixtureOr(stub, "gateway/precheck_questions", nlohmann::json::object());
    // A missing or malformed question fixture gives an empty list, so any detail is then refused
    // as an unknown question.
    const auto& list = questions.contains("data") && questions["data"].is_object() && questions["data"].contains("questions")
                           ? questions["data"]["questions"]
                           : nlohmann::json::array();
    // Allowed options per question id as text; a question without an options array, or with an
    // empty one, is left out and cannot be answered.
    std::map<std::string, std::vector<std::string>> options;
    if (list.is_array())
        for (const auto& q : list)
            if (q.is_object() && q.contains("questionId") && q.contains("options") && q["options"].is_array())
                for (const auto& o : q["options"])
                    options[textOf(q["questionId"])].push_back(textOf(o));
    std::map<std::string, std::string> answered;
    // The first unknown question or option refuses the whole request; a question answered twice
    // keeps its last option.
    for (const auto& detail : body["details"]) {
        const std::string id = detail.is_object() ? textOf(detail.value("questionId", nlohmann::json())) : "";
        const std::string option = detail.is_object() ? textOf(detail.value("option", nlohmann::json())) : "";
        auto it = options.find(id);
        if (it == options.end()) {
            response.setJson(refusal(400, "未知问题：" + id));
            return;
        }
        if (std::find(it->second.begin(), it->second.end(), option) == it->second.end()) {
            response.setJson(refusal(400, "未知选项：" + option));
            return;
        }
        answered[id] = option;
    }
    // The rule: "allAnswered" (every question has an answer), "always" or "never"; or
    // {"questionId": id, "option": text}: that answer ends the questionnaire.
    auto rule = fixtureOr(stub, "gateway/precheck_rule", nlohmann::json::object()).value("quitQuestion", nlohmann::json("allAnswered"));
    bool quit = false;
    // Any other string, and any value that is neither a string nor an object, falls through to the
    // allAnswered rule in the last branch.
    if (rule.is_string() && rule.get<std::string>() == "always")
        quit = true;
    else if (rule.is_string() && rule.get<std::string>() == "never")
        quit = false;
    else if (rule.is_object()) {
        auto it = answered.find(textOf(rule.value("questionId", nlohmann::json())));
        quit = it != answered.end() && it->second == textOf(rule.value("option", nlohmann::json()));
    } else
        quit = !options.empty() && answered.size() == options.size();
    response.setJson({{"code", 200}, {"resultMessage", "success"}, {"data", {{"quitQuestion", quit}}}});
}

} // namespace

void installAccessRoutes(StubServer& stub)
{
    // One store serves all four authorisation routes, so the code issued with the version
    // information is the one check, refresh and confirm see; the shared pointer keeps it alive
    // with the handlers, while stub is captured by reference and must outlive them.
    auto codes = std::make_shared<AuthorizationCodes>();
    const std::string app = "/opt-app-service/";
    stub.route("GET", app + "inspection-version-info", [&stub, codes](const HttpServerRequest& q, HttpServerResponse& r) {
        versionInfo(stub, *codes, q, r);
    });
    stub.route("GET", "/opt-app-service/+app-authorization/qr-code/check",
               [&stub, codes](const HttpServerRequest& q, HttpServerResponse& r) { checkCode(stub, *codes, q, r); });
    stub.route("POST", "/opt-app-service/+app-authorization/qr-code/refresh",
               [&stub, codes](const HttpServerRequest& q, HttpServerResponse& r) { refreshCode(stub, *codes, q, r); });
    stub.route("POST", "/opt-app-service/+app-authorization/qr-code/confirm",
               [&stub, codes](const HttpServerRequest& q, HttpServerResponse& r) { confirmCode(stub, *codes, q, r); });
    stub.route("GET", "/opt-app-service/+observer/simple",
               [&stub](const HttpServerRequest& q, HttpServerResponse& r) { employeeLookup(stub, q, r); });
    stub.route("POST", app + "bypass-question/match",
               [&stub](const HttpServerRequest& q, HttpServerResponse& r) { precheckMatch(stub, q, r); });
}

} // namespace stub
