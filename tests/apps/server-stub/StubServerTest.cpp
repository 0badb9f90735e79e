/*
 * Exercises the stub server over real loopback HTTP. Each test starts a StubServer with the
 * business routes installed and sends requests through an HttpClient. It then pumps the app
 * environment until the reply callback fires. The tests check the reply and the server's state:
 * its request log, fixture store and fault list. Tests read and change that state directly, or
 * through the /__stub control routes as another process would. Restarting with other options goes
 * through startStub, which drops the client before replacing the server.
 */
#include "BusinessRoutes.h"
#include "StubServer.h"

#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace host::net;
using host::Seconds;
using nlohmann::json;

namespace {

// Shared fixture: env is declared first, so it is torn down after the server and client; the
// destructor also releases the client before the server goes.
class StubServerTest : public ::testing::Test {
protected:
    // Supplies the loop that runUntil drives and the temporary container that tests use for
    // fixture and log files.
    host::ScopedAppEnvironment env;
    std::unique_ptr<stub::StubServer> stubServer;
    std::unique_ptr<HttpClient> client;

    // Every test begins with default options; a test that needs a fixtures directory or a log file
    // calls startStub again, which replaces this server.
    void SetUp() override { startStub({}); }
    ~StubServerTest() override { client.reset(); }

    void startStub(stub::StubServer::Options options)
    {
        // The old client goes before the old server is replaced, and a new client is made only
        // once the new server has started.
        client.reset();
        stubServer = std::make_unique<stub::StubServer>(std::move(options));
        // Routes are installed before start, so the first request already finds them.
        stub::installBusinessRoutes(*stubServer);
        // start yields the bound port or an error whose reason is printed; on failure ASSERT_TRUE
        // returns from startStub before a client is made, leaving client null.
        auto port = stubServer->start();
        ASSERT_TRUE(port.ok()) << port.error().reason;
        client = std::make_unique<HttpClient>();
    }

    HttpResponse call(HttpRequest request)
    {
        // rfind at position 0 is a prefix test: a URL already starting with "http" is sent as
        // given, and anything else is a path joined to the server's base URL.
        if (request.url.rfind("http", 0) != 0)
            request.url = stubServer->url() + request.url;
        std::optional<HttpResponse> out;
        // send is asynchronous: the callback stores the reply, and runUntil pumps the environment
        // until it arrives or 10 s pass.
        client->send(std::move(request), [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(env.runUntil([&] { return out.has_value(); }, Seconds(10)));
        // On time-out the expectation above fails and callers get a default-constructed response
        // instead of an exception from value().
        return out.value_or(HttpResponse{});
    }

    HttpResponse get(const std::string& path) { return call(HttpRequest("GET", path)); }

    HttpResponse postJson(const std::string& path, const json& body)
    {
        HttpRequest request("POST", path);
        request.setJsonBody(body);
        return call(request);
    }
};

TEST_F(StubServerTest, TheHealthRouteAnswersFromItsFixtureAndEveryRequestIsLogged)
{
    // The percent-encoded slash makes the log's raw query and its decoded items differ: "%2F"
    // stays in query but is "/" in queryItems.
    HttpRequest request("GET", "/health?from=test&x=%2F");
    request.headers.set("app-id", "201000");
    auto reply = call(request);
    ASSERT_FALSE(reply.error);
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.json().value(), (json{{"code", 200}, {"data", {{"status", "ok"}}}}));

    // The unmatched route answers 404 but is still logged, giving two entries in all.
    EXPECT_EQ(get("/no/such/route").statusCode, 404);

    auto entries = stubServer->requestLog().entries();
    ASSERT_EQ(entries.size(), 2u);
    // Sequence numbers of a fresh server start at 1.
    EXPECT_EQ(entries[0].sequence, 1u);
    EXPECT_EQ(entries[0].method, "GET");
    EXPECT_EQ(entries[0].path, "/health");
    EXPECT_EQ(entries[0].query, "from=test&x=%2F");
    EXPECT_EQ(entries[0].queryItems, (QueryItems{{"from", "test"}, {"x", "/"}}));
    EXPECT_EQ(entries[0].headers.value("app-id"), "201000");
    EXPECT_EQ(entries[0].remoteAddress, "127.0.0.1");
    // The lower bound only rules out a zero or relative time value.
    EXPECT_GT(entries[0].time, 1.6e9);
    EXPECT_EQ(entries[1].path, "/no/such/route");
    // The filtered lookup takes the path, then the method; no POST to /health was made, so nothing
    // matches.
    EXPECT_EQ(stubServer->requestLog().entries("/health", "POST").size(), 0u);
}

TEST_F(StubServerTest, TheModelMatchNamesTheProductOfTheModelIdentifier)
{
    const std::string path = "/opt-app-service/inspection-model-mapping/match-by-rules";
    // productId is checked only for code 200; for the failure codes the whole data field must be
    // null.
    struct Case {
        json body;
        int code;
        json productName;
        json productId = nullptr;
    };
    const std::vector<Case> cases = {
        // The shipped profiles' phones, by the marketing names their profiles give; the phones with force
        // touch are products of their own (gateway/products.json), every other one the common product.
        {{{"DeviceInfo_Model", "iPhone12,1"}, {"DeviceInfo_Brand", "iPhone"}, {"category", "1"}}, 200, "iPhone 11", 10086},
        {{{"DeviceInfo_Model", "iPad8,1"}, {"DeviceInfo_Brand", "iPad"}, {"category", "6"}}, 200, "iPad Pro (11-inch)", 10086},
        {{{"DeviceInfo_Model", "iPhone10,1"}, {"category", "1"}}, 200, "iPhone 8", 10101},
        {{{"DeviceInfo_Model", "iPhone10,5"}, {"category", "1"}}, 200, "iPhone 8 Plus", 10102},
        {{{"DeviceInfo_Model", "iPhone13,2"}, {"category", "1"}}, 200, "iPhone 12", 10086},
        // A model the business has not configured, or none given.
        {{{"DeviceInfo_Model", "iPhone99,9"}, {"category", "1"}}, 100001, nullptr},
        {{{"category", "1"}}, 100001, nullptr},
    };
    for (const auto& c : cases) {
        // Each case's request body labels its failures.
        SCOPED_TRACE(c.body.dump());
        // valueOr(json()) turns a reply that is not JSON into a null value rather than ending the
        // test.
        auto reply = postJson(path, c.body).json().valueOr(json());
        EXPECT_EQ(reply.value("code", 0), c.code) << reply.dump();
        if (c.code == 200) {
            EXPECT_EQ(reply["data"]["productName"], c.productName);
            EXPECT_EQ(reply["data"]["productId"], c.productId);
        } else {
            EXPECT_TRUE(reply["data"].is_null()) << reply.dump();
        }
    }

    // Every shipped profile's phone is a configured model with the name its profile gives.
    for (const auto& entry : std::filesystem::directory_iterator(INSPECTION_PROFILES_DIR)) {
        // Only .json files in the profiles directory are profiles.
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        // A fault profile is the phone of its base, whose identity it keeps unless it gives one.
        auto file = entry.path();
        json identity;
        // Follows the base chain for at most 8 files until one holds identity. A profile with
        // neither identity nor base stops the walk with identity still null, which fails the
        // assertion below.
        for (int depth = 0; depth < 8 && identity.is_null(); ++depth) {
            std::ifstream in(file);
            const auto profile = json::parse(in);
            // A base name is resolved against the directory of the profile that names it.
            if (profile.contains("identity"))
                identity = profile["identity"];
            else if (profile.contains("base"))
                file = file.parent_path() / profile["base"].get<std::string>();
            else
                break;
        }
        ASSERT_TRUE(identity.is_object());
        // Only the model identifier is sent, and the reply's product name must equal the profile's
        // marketingName.
        auto reply = postJson(path, {{"DeviceInfo_Model", identity["modelIdentifier"]}}).json().valueOr(json());
        EXPECT_EQ(reply["data"]["productName"], identity["marketingName"]) << reply.dump();
    }

    // A test's own reply is kept as it stands.
    ASSERT_TRUE(stubServer->fixtures().set("gateway/model_match", {{"code", 200}, {"data", {{"productId", 5}, {"productName", "X"}}}}).ok());
    // With gateway/model_match replaced, the reply is the fixture as set and not derived from the
    // model: "X" comes back for a model that otherwise maps to its own name.
    auto replaced = postJson(path, {{"DeviceInfo_Model", "iPhone12,1"}}).json().valueOr(json());
    EXPECT_EQ(replaced["data"]["productName"], "X");
}

TEST_F(StubServerTest, EachProductIsOfferedTheItemsOfItsPhone)
{
    const std::string match = "/opt-app-service/inspection-model-mapping/match-by-rules";
    const std::string appCodes = "/opt-app-service/app-property-name";
    // Posts an empty questions list with the product id and collects each entry's code. Entries
    // that are not objects with a string code become empty strings, so the number of entries is
    // compared too.
    auto itemsOf = [&](const json& productId) {
        std::vector<std::string> out;
        auto reply = postJson(appCodes, {{"questions", json::array()}, {"productId", productId}}).json().valueOr(json());
        EXPECT_EQ(reply.value("code", 0), 200) << reply.dump();
        for (const auto& entry : reply["data"])
            out.push_back(entry.is_object() && entry.contains("code") && entry["code"].is_string() ? entry["code"].get<std::string>() : "");
        return out;
    };
    // Yields data.productId of the match reply as JSON; the caller feeds it straight into itemsOf.
    auto productOf = [&](const std::string& model) {
        return postJson(match, {{"DeviceInfo_Model", model}}).json().valueOr(json())["data"]["productId"];
    };
    // Every item of the registry, in its order, the side keys where it has them.
    const std::vector<std::string> common = {
        "Compass", "GPS", "Bluetooth", "WIFI", "MOBILE_NETWORK", "FrontMic", "BackMic", "MicAndSpeaker", "Telephony.Status",
        "Vibrator", "PSensor", "TouchScreen", "FlashLightManual", "Recorder", "HomeButton", "GSensor", "LightSensorStatus",
        "FrontCamera", "MainCamera",
        "FaceId", "TouchId", "USBCharge", "PowerButton", "VolumeMute", "VolumeUp", "VolumeDown", "WarrantyStatus",
        "PressFeeling", "isiCloudLogOut"};
    // The force-touch list is the common list with "3DTouch" inserted just before
    // "LightSensorStatus": 30 entries to the common list's 29.
    auto withForceTouch = common;
    withForceTouch.insert(std::find(withForceTouch.begin(), withForceTouch.end(), "LightSensorStatus"), "3DTouch");

    EXPECT_EQ(itemsOf(productOf("iPhone12,1")), common);      // iPhone 11: no 3D Touch
    EXPECT_EQ(itemsOf(productOf("iPad8,1")), common);
    EXPECT_EQ(itemsOf(productOf("iPhone10,2")), withForceTouch); // iPhone 8 Plus
    EXPECT_EQ(itemsOf(productOf("iPhone11,2")), withForceTouch); // iPhone XS
    // A product the table does not know, or none, gets the common list.
    EXPECT_EQ(itemsOf(4711), common);
    EXPECT_EQ(itemsOf(nullptr), common);

    // A test's own list is offered the same way: the force-touch item only to its products.
    ASSERT_TRUE(stubServer->fixtures().set("gateway/app_codes", {{"code", 200}, {"data", {{{"code", "3DTouch"}}, {{"code", "WIFI"}}, {{"code", 7}}, "x"}}}).ok());
    // The custom list {3DTouch, WIFI, code 7, "x"} is filtered per product. For 10086, 3DTouch is
    // dropped and the numeric code and bare string each become "", giving three entries. The
    // force-touch product 10102 keeps all four.
    EXPECT_EQ(itemsOf(10086), (std::vector<std::string>{"WIFI", "", ""}));
    EXPECT_EQ(itemsOf(10102), (std::vector<std::string>{"3DTouch", "WIFI", "", ""}));
}

TEST_F(StubServerTest, FixturesAreRenderedAgainstTheRequest)
{
    ASSERT_TRUE(stubServer->fixtures()
                    .set("things/echo", {{"code", 200},
                                         {"data",
                                          {{"kind", "{{match.1}}"},
                                           {"imei", "{{body.device.imei}}"},
                                           {"items", "{{body.items}}"},
                                           {"count", "{{body.count}}"},
                                           {"greeting", "hello {{query.name}} via {{method}} {{path}}"},
                                           {"trace", "{{header.inspection-trace-id}}"},
                                           {"missing", "{{body.nothing.here}}"},
                                           {"seq", "{{seq}}"},
                                           {"stamp", "{{now_ms}}"}}}})
                    .ok());
    // The (\w+) capture is what {{match.1}} renders; for /things/phone it is "phone".
    stubServer->routeFixture("POST", "/things/(\\w+)", "things/echo");

    // The query value is percent-encoded; the greeting shows it decoded as "Li Lei".
    HttpRequest request("POST", "/things/phone?name=Li%20Lei");
    request.headers.set("inspection-trace-id", "T-1");
    request.setJsonBody({{"device", {{"imei", "356"}}}, {"items", {1, 2}}, {"count", 3}});
    auto reply = call(request);
    ASSERT_EQ(reply.statusCode, 200);
    auto data = reply.json().value()["data"];
    EXPECT_EQ(data["kind"], "phone");
    EXPECT_EQ(data["imei"], "356");
    EXPECT_EQ(data["items"], json::array({1, 2})); // a whole placeholder keeps the type
    // count keeps its number type because its placeholder is the whole string, while greeting
    // mixes placeholders with text and so renders as a string.
    EXPECT_EQ(data["count"], 3);
    EXPECT_EQ(data["greeting"], "hello Li Lei via POST /things/phone");
    EXPECT_EQ(data["trace"], "T-1");
    // A body path that leads nowhere renders as null, not as an empty string.
    EXPECT_TRUE(data["missing"].is_null());
    // This is the first request this server has seen, so its sequence number is 1.
    EXPECT_EQ(data["seq"], 1);
    EXPECT_TRUE(data["stamp"].is_number_integer());

    // A form body is read field by field.
    stubServer->fixtures().set("form", {{"got", "{{body.appCode}}/{{body.productId}}"}}).ok();
    // Form fields are exposed under body just as JSON keys are.
    stubServer->routeFixture("POST", "/callback", "form");
    HttpRequest form("POST", "/callback");
    form.setFormBody({{"appCode", "Final"}, {"productId", "42"}});
    EXPECT_EQ(call(form).json().value()["got"], "Final/42");
}

TEST_F(StubServerTest, FixtureFilesComeFromTheDirectoryAndNamesCannotLeaveIt)
{
    // secret.json is written beside the fixtures directory, outside it, so that "../secret" can be
    // shown not to reach it.
    auto dir = env.container().tmp() / "fixtures";
    std::filesystem::create_directories(dir / "inspection");
    std::ofstream(dir / "inspection" / "items.json") << R"({"code":200,"data":["a","b"]})";
    std::ofstream(dir / "broken.json") << "{not json";
    std::ofstream(env.container().tmp() / "secret.json") << R"({"secret":true})";
    stub::StubServer::Options options;
    options.fixturesDir = dir;
    // The directory is a construction option, so the server is rebuilt through startStub.
    startStub(options);
    stubServer->routeFixture("GET", "/items", "inspection/items");
    stubServer->routeFixture("GET", "/broken", "broken");
    stubServer->routeFixture("GET", "/escape", "../secret");

    EXPECT_EQ(get("/items").json().value()["data"], json::array({"a", "b"}));
    // A fixture file that fails to parse answers 500.
    EXPECT_EQ(get("/broken").statusCode, 500);
    auto escape = get("/escape");
    // An escaping name also answers 500, and its body must not carry the outside file's content.
    EXPECT_EQ(escape.statusCode, 500);
    EXPECT_EQ(escape.body.find("secret\":true"), std::string::npos);

    // The rejected names are a parent step, an absolute path, a climb through a subfolder, a
    // leading dot, a backslash, the empty name and an empty segment. A dotted file part such as
    // "create-report.v2" is still allowed.
    for (std::string bad : {"../secret", "/etc/passwd", "a/../../b", ".hidden", "a\\b", "", "a//b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(stub::FixtureStore::isValidName(bad));
    }
    EXPECT_TRUE(stub::FixtureStore::isValidName("inspection/create-report.v2"));
}

TEST_F(StubServerTest, InjectedFaultsAnswerInsteadOfTheRoute)
{
    // A dropped connection shows as status 0 with a NetworkConnectionLost error and no JSON.
    struct Case {
        std::string label;
        stub::Fault fault;
        long status;
        std::optional<NetErrorCode> error;
        bool jsonReply;
    };
    stub::Fault status;
    status.path = "/health";
    status.kind = stub::Fault::Kind::Status;
    status.status = 503;
    // Each variant copies the Status fault on /health and changes one field, so the cases differ
    // only in that field.
    stub::Fault garbage = status;
    garbage.kind = stub::Fault::Kind::Garbage;
    stub::Fault drop = status;
    drop.kind = stub::Fault::Kind::Drop;
    stub::Fault canned = status;
    canned.kind = stub::Fault::Kind::Json;
    canned.status = 200;
    canned.json = {{"code", 100011}, {"reason", "not supported"}};
    stub::Fault otherMethod = status;
    // A fault limited to POST leaves this GET to the normal route, which answers 200 with JSON.
    otherMethod.method = "POST";

    for (const auto& c : std::vector<Case>{
             {"status", status, 503, std::nullopt, true},
             {"garbage", garbage, 200, std::nullopt, false},
             {"drop", drop, 0, NetErrorCode::NetworkConnectionLost, false},
             {"json", canned, 200, std::nullopt, true},
             {"another method's fault", otherMethod, 200, std::nullopt, true},
         }) {
        SCOPED_TRACE(c.label);
        // Clearing before each case leaves only that case's fault active.
        stubServer->faults().clear();
        stubServer->faults().add(c.fault);
        auto reply = get("/health");
        EXPECT_EQ(reply.statusCode, c.status);
        // Comparing optional codes lets "no error" match an expected nullopt.
        EXPECT_EQ(reply.error ? std::optional(reply.error->code) : std::nullopt, c.error);
        EXPECT_EQ(reply.json().ok(), c.jsonReply);
        if (c.label == "json") {
            EXPECT_EQ(reply.json().value()["code"], 100011);
        }
    }
    // Each request is logged once, with the fault that answered it.
    std::vector<std::string> faults;
    for (const auto& entry : stubServer->requestLog().entries("/health"))
        faults.push_back(entry.fault);
    // Each entry names the fault kind that answered it; the last request met no matching fault, so
    // its entry is empty.
    EXPECT_EQ(faults, (std::vector<std::string>{"status", "garbage", "drop", "json", ""}));
}

TEST_F(StubServerTest, AFaultCanBeLimitedToSomeRequestsAndDelayed)
{
    stub::Fault once;
    once.path = "/health";
    once.kind = stub::Fault::Kind::Status;
    once.status = 500;
    // times = 1 makes the fault answer one request and then leave the list, which the emptiness
    // check below confirms.
    once.times = 1;
    stubServer->faults().add(once);
    EXPECT_EQ(get("/health").statusCode, 500);
    EXPECT_EQ(get("/health").statusCode, 200);
    EXPECT_TRUE(stubServer->faults().faults().empty());

    // A delay longer than the client waits: the client times out.
    stub::Fault slow;
    // "*" matches any path; with no kind set, this fault only delays, and the route still answers
    // afterwards, as the 200 further down shows.
    slow.path = "*";
    slow.delaySeconds = 5;
    slow.times = 1;
    stubServer->faults().add(slow);
    HttpRequest impatient("GET", "/health");
    // 0.2 s is far below the 5 s delay, so the client gives up first with TimedOut.
    impatient.timeout = Seconds(0.2);
    auto timedOut = call(impatient);
    ASSERT_TRUE(timedOut.error);
    EXPECT_EQ(timedOut.error->code, NetErrorCode::TimedOut);

    // A short delay, then the route answers as usual.
    slow.delaySeconds = 0.15;
    // slow is added again as a fresh copy with the shorter delay.
    stubServer->faults().add(slow);
    auto late = get("/health");
    EXPECT_EQ(late.statusCode, 200);
    // The check allows 10 ms under the configured 0.15 s delay.
    EXPECT_GE(late.elapsed.count(), 0.14);
}

TEST_F(StubServerTest, TheControlApiDrivesAStubInAnotherProcess)
{
    // The JSON fields mirror the Fault members: method, path, kind, status and times.
    auto added = postJson("/__stub/faults", {{"method", "GET"}, {"path", "/health"}, {"kind", "status"}, {"status", 502}, {"times", 1}});
    EXPECT_EQ(added.statusCode, 200);
    // An unknown kind, a status below 100 and a negative delay are each refused with 400, so the
    // list below holds only the first fault.
    EXPECT_EQ(postJson("/__stub/faults", {{"kind", "explode"}}).statusCode, 400);
    EXPECT_EQ(postJson("/__stub/faults", {{"kind", "status"}, {"status", 99}}).statusCode, 400);
    EXPECT_EQ(postJson("/__stub/faults", {{"kind", "none"}, {"delay", -1}}).statusCode, 400);
    EXPECT_EQ(call(HttpRequest("GET", "/__stub/faults")).json().value().size(), 1u);

    // The fault's times of 1 again gives one 502, then the route's own answer.
    EXPECT_EQ(get("/health").statusCode, 502);
    EXPECT_EQ(get("/health").statusCode, 200);

    HttpRequest putFixture("PUT", "/__stub/fixtures/health");
    putFixture.setJsonBody({{"code", 200}, {"data", {{"status", "replaced"}}}});
    EXPECT_EQ(call(putFixture).statusCode, 200);
    EXPECT_EQ(get("/health").json().value()["data"]["status"], "replaced");
    // %2F decodes to slashes, which would make the name climb out of the fixtures; the store
    // refuses it with 400.
    HttpRequest badName("PUT", "/__stub/fixtures/..%2F..%2Fetc");
    badName.setJsonBody({{"x", 1}});
    EXPECT_EQ(call(badName).statusCode, 400);

    // A path with no route is still logged, with its body kept as a string.
    postJson("/health-check-post", {{"k", "v"}});
    auto requests = call(HttpRequest("GET", "/__stub/requests")).json().value();
    ASSERT_EQ(requests.size(), 4u); // control requests are not among them
    EXPECT_EQ(requests[0]["path"], "/health");
    EXPECT_EQ(requests[0]["fault"], "status");
    EXPECT_EQ(requests[3]["method"], "POST");
    EXPECT_EQ(json::parse(requests[3]["body"].get<std::string>()), (json{{"k", "v"}}));
    auto filtered = call(HttpRequest("GET", "/__stub/requests?path=%2Fhealth&method=GET")).json().value();
    // Of the four logged requests, the three GETs to /health pass both filters.
    EXPECT_EQ(filtered.size(), 3u);

    // reset empties the log and restores the fixtures, so /health answers "ok" again.
    EXPECT_EQ(call(HttpRequest("POST", "/__stub/reset")).statusCode, 200);
    EXPECT_EQ(stubServer->requestLog().size(), 0u);
    EXPECT_EQ(get("/health").json().value()["data"]["status"], "ok");
    EXPECT_EQ(get("/__stub/unknown").statusCode, 404);
}

TEST_F(StubServerTest, TheRequestLogFileHoldsOneJsonLinePerRequest)
{
    // The test never creates the logs directory, so the file read below exists only if the server
    // made it.
    auto file = env.container().tmp() / "logs" / "requests.jsonl";
    stub::StubServer::Options options;
    options.logFile = file;
    startStub(options);
    HttpRequest binary("POST", "/health");
    // The explicit length of 6 keeps the embedded NUL byte, where the single-argument string
    // constructor would stop.
    binary.setRawBody(std::string("\xff\xfe\x00raw", 6), "application/octet-stream");
    call(binary);
    get("/health?n=2");
    // The file is read only after stop, when the server is done with it.
    stubServer->stop();

    std::ifstream in(file);
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["method"], "POST");
    EXPECT_EQ(lines[0]["headers"]["Content-Type"], "application/octet-stream");
    EXPECT_TRUE(lines[0]["body"].is_string()); // bytes that are not UTF-8 are replaced, not lost lines
    EXPECT_EQ(lines[1]["seq"], 2);
    EXPECT_EQ(lines[1]["query"], "n=2");
}

TEST_F(StubServerTest, StopLetsGoOfRequestsHeldByADelay)
{
    stub::Fault slow;
    // A 30 s delay holds the request far longer than the 2 s bound placed on stop below.
    slow.delaySeconds = 30;
    stubServer->faults().add(slow);
    HttpRequest request("GET", stubServer->url() + "/health");
    std::optional<HttpResponse> reply;
    client->send(request, [&](const HttpResponse& r) { reply = r; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Yields until the server has logged the request, so stop runs while the request is being
    // held; gives up after 5 s.
    while (stubServer->requestLog().size() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    auto began = std::chrono::steady_clock::now();
    stubServer->stop();
    // stop must return well before the delay would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    // The held request then completes on the client side, with whatever reply or error stop leaves
    // it.
    ASSERT_TRUE(env.runUntil([&] { return reply.has_value(); }, Seconds(5)));
}

} // namespace
