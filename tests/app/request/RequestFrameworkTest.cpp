/*
 * Exercises the request base through ProbeApi, a subclass whose path, method, serializer, argument
 * and timeout each test sets before calling run against the stub server from StubTest. SetUp
 * routes the probe path to a handler that echoes the received body inside a code-200 envelope and
 * stamps a fixed Date header. Each test can then read back what went over the wire and what the
 * base parsed from the reply. Faults added per path replace that answer with an HTTP status,
 * garbage, a dropped connection, a chosen JSON reply or a delay, and the tests check how
 * responseCode, responseStatusCode, error and errorDescription report each one.
 */
#include "tests/support/StubTest.h"

#include "app/request/ZQInspectionVersionInfoApi.h"
#include "host/foundation/DispatchQueue.h"
#include "host/net/HttpClient.h"
#include "host/net/NetError.h"

#include <limits>

namespace {

using nlohmann::json;
using stub::Fault;
using testsupport::StubTest;

// A request of the base with hooks a test sets.
class ProbeApi : public VeltraBaseApi {
public:
    // Appended to getOPTBaseRequestURL(); the SetUp route shows that the default value ends up as
    // /opt-app-service/probe on the server.
    std::string path = "probe";
    VeltraRequestMethod method = VeltraRequestMethod::GET;
    VeltraRequestSerializerType serializer = VeltraRequestSerializerType::JSON;
    std::optional<json> argument;
    // Stays at sixty seconds unless a test shortens it; the time-out test sets 0.3 against a reply
    // delayed by three seconds.
    host::Seconds timeout{60};

    std::string requestUrl() override { return getOPTBaseRequestURL() + path; }
    VeltraRequestMethod requestMethod() const override { return method; }
    VeltraRequestSerializerType requestSerializerType() const override { return serializer; }
    std::optional<json> requestArgument() override { return argument; }
    host::Seconds requestTimeoutInterval() const override { return timeout; }
};

class RequestFrameworkTest : public StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        // The "*" method pattern lets one handler answer both the GET and the POST cases of the
        // body test.
        server->route("*", "/opt-app-service/probe", [](const auto& request, auto& response) {
            response.headers.set("Date", "Tue, 14 Nov 2023 22:13:20 GMT"); // 1700000000
            response.setJson({{"code", 200}, {"data", {{"echo", request.body}}}});
        });
    }
};

TEST_F(RequestFrameworkTest, BodiesFollowMethodAndSerializer)
{
    // query and body are the exact strings the server logged; an empty contentType skips the
    // header check for that case.
    struct Case {
        const char* name;
        VeltraRequestMethod method;
        VeltraRequestSerializerType serializer;
        std::optional<json> argument;
        const char* query;
        const char* body;
        const char* contentType;
    };
    // The form case percent-encodes the space of "x y" as %20 rather than +, and the GET case
    // encodes the slash of "1/2" as %2F. In both GET cases the argument goes only into the query
    // and the body stays empty.
    const Case cases[] = {
        {"POST JSON", VeltraRequestMethod::POST, VeltraRequestSerializerType::JSON, json{{"a", 1}, {"b", "x y"}}, "",
         R"({"a":1,"b":"x y"})", "application/json"},
        {"POST form", VeltraRequestMethod::POST, VeltraRequestSerializerType::HTTP, json{{"a", 1}, {"b", "x y"}}, "",
         "a=1&b=x%20y", "application/x-www-form-urlencoded"},
        {"GET with arguments", VeltraRequestMethod::GET, VeltraRequestSerializerType::JSON, json{{"q", "1/2"}}, "q=1%2F2", "", ""},
        {"GET without", VeltraRequestMethod::GET, VeltraRequestSerializerType::HTTP, std::nullopt, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that last() is the request this case sent.
        server->requestLog().clear();
        auto api = std::make_shared<ProbeApi>();
        api->method = c.method;
        api->serializer = c.serializer;
        api->argument = c.argument;
        ASSERT_TRUE(run(api));
        // If nothing reached the server, value() on the empty result throws and the test reports a
        // failure.
        auto entry = server->requestLog().last().value();
        EXPECT_EQ(entry.method, c.method == VeltraRequestMethod::POST ? "POST" : "GET");
        EXPECT_EQ(entry.query, c.query);
        EXPECT_EQ(entry.body, c.body);
        // Prefix match via rfind(..., 0), so parameters after the media type, such as a charset,
        // still pass.
        if (*c.contentType) {
            EXPECT_EQ(entry.headers.value("Content-Type").rfind(c.contentType, 0), 0u) << entry.headers.value("Content-Type");
        }
        // Both fixed headers are checked in every case, whatever the method or serializer.
        EXPECT_EQ(entry.headers.value("os"), "iOS");
        EXPECT_EQ(entry.headers.value("app-id"), "201000");
        // responseCode is the envelope's "code" field and responseStatusCode the HTTP status; the
        // route makes both 200.
        EXPECT_EQ(api->responseCode(), 200);
        EXPECT_EQ(api->responseStatusCode(), 200);
        EXPECT_FALSE(api->error());
        EXPECT_FALSE(api->saveResult()); // the base accepts nothing
    }
}

TEST_F(RequestFrameworkTest, TheCompleteFilterMeasuresTheClockDifference)
{
    // The local wall clock is set 90 s past the route's Date header, so diffTime = 1700000090 −
    // 1700000000 = 90.
    env.clock().setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1700000090)));
    auto api = std::make_shared<ProbeApi>();
    ASSERT_TRUE(run(api));
    EXPECT_NEAR(api->diffTime(), 90.0, 1e-6);

    // Without "Date" the reply's date counts as 0.
    auto bare = std::make_shared<ProbeApi>();
    // SetUp does not route this path, so its reply carries no Date header and diffTime becomes the
    // whole wall time, 1700000090 − 0.
    bare->path = "inspection-version-info";
    ASSERT_TRUE(run(bare));
    EXPECT_NEAR(bare->diffTime(), 1700000090.0, 1e-6);
}

TEST_F(RequestFrameworkTest, UnusableRepliesReachTheFailureCallback)
{
    const std::string path = "/opt-app-service/probe";
    struct Case {
        const char* name;
        Fault::Kind kind;
        int status;
        long expectedStatus;
        long long expectedCode;
        const char* description;
    };
    // The HTTP statuses and the garbage body map to app-level error codes with fixed descriptions.
    // The drop keeps the transport's own code, which is only checked to be negative, and a
    // description that is only checked to be non-empty.
    const Case cases[] = {
        {"HTTP 503", Fault::Kind::Status, 503, 503, kVeltraErrorBadServerResponse, "Request failed: service unavailable (503)"},
        {"HTTP 404", Fault::Kind::Status, 404, 404, kVeltraErrorBadServerResponse, "Request failed: not found (404)"},
        {"garbage typed as JSON", Fault::Kind::Garbage, 200, 200, kVeltraErrorNotJson,
         "The data couldn't be read because it isn't in the correct format."},
        {"dropped connection", Fault::Kind::Drop, 0, 0, static_cast<long long>(host::net::NetErrorCode::NetworkConnectionLost), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the faults for each case keeps an earlier case's fault from stacking onto the
        // same path.
        server->faults().clear();
        addFault("*", path, c.kind, c.status);
        auto api = std::make_shared<ProbeApi>();
        EXPECT_FALSE(run(api));
        // A dropped connection has no HTTP status, so 0 is expected; the garbage body still
        // arrived with 200.
        EXPECT_EQ(api->responseStatusCode(), c.expectedStatus);
        ASSERT_TRUE(api->error());
        if (c.kind != Fault::Kind::Drop) {
            EXPECT_EQ(api->error()->code, c.expectedCode);
            EXPECT_EQ(api->errorDescription(), c.description);
        } else {
            EXPECT_LT(api->error()->code, 0);
            EXPECT_FALSE(api->errorDescription().empty());
        }
        // No envelope was read in any case, so the business code stays 0.
        EXPECT_EQ(api->responseCode(), 0);
    }
}

TEST_F(RequestFrameworkTest, AnAnswerAboveTheSizeCapFailsWithAClearError)
{
    // A business server that answers a JSON text far larger than any reply of the API.
    const std::string huge = R"({"code":200,"data":")" + std::string(20 * 1024 * 1024, 'x') + R"("})";
    // The handler captures huge by reference; huge lives until the end of the test, after every
    // request that uses it.
    server->route("GET", "/opt-app-service/huge", [&huge](const auto&, auto& response) {
        response.setContent(huge, "application/json");
    });
    auto api = std::make_shared<ProbeApi>();
    api->path = "huge";
    // The roughly 20 MiB body is over the client's size cap, so the transfer fails with
    // DataLengthExceedsMaximum rather than with a parse error.
    EXPECT_FALSE(run(api));
    ASSERT_TRUE(api->error());
    EXPECT_EQ(api->error()->code, static_cast<long long>(host::net::NetErrorCode::DataLengthExceedsMaximum));
    EXPECT_EQ(api->errorDescription(), "The requested resource exceeds the maximum size allowed.");
    // No partial text is kept once the cap trips, and the envelope code stays 0.
    EXPECT_TRUE(api->responseString().empty());
    EXPECT_EQ(api->responseCode(), 0);

    // The same server's ordinary answers still come through.
    auto small = std::make_shared<ProbeApi>();
    // A later ordinary request on the same client still succeeds, so tripping the cap leaves the
    // client usable.
    EXPECT_TRUE(run(small));
}

TEST_F(RequestFrameworkTest, ARequestCutShortLetsGoOfItsCallbacksAndWhatTheyHold)
{
    // The start-up chain's shape: the callbacks hold the request and a group, the group's notify
    // block holds the request. The client goes away while the request is in flight.
    addFault("*", "/opt-app-service/probe", Fault::Kind::None, 200, nullptr, 1.0);
    // The weak pointers observe whether the request and the group are freed after the block below
    // drops its strong references. The delayed reply keeps the request in flight during that time.
    std::weak_ptr<VeltraBaseApi> weakApi;
    std::weak_ptr<host::DispatchGroup> weakGroup;
    bool called = false;
    {
        auto group = host::DispatchGroup::create();
        group->enter();
        auto api = std::make_shared<ProbeApi>();
        // Each callback captures api and group, and api holds the callbacks, so these captures
        // form reference cycles through the request. The cycles end only if the request lets go of
        // its callbacks.
        api->start([api, group, &called](VeltraBaseApi&) { called = true; group->leave(); },
                   [api, group, &called](VeltraBaseApi&) { called = true; group->leave(); });
        // The notify block also captures api; it would run on the main queue if the group were
        // ever left.
        group->notify(host::DispatchQueue::main(), [api, &called] { called = true; });
        weakApi = api;
        weakGroup = group;
    }
    env.runUntilIdle();
    // Tearing down the HttpClient singleton cuts the transfer short. called staying false shows
    // that neither callback nor the notify block ran, yet both objects are still freed.
    env.env().resetSingleton<host::net::HttpClient>();
    env.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(weakApi.expired());
    EXPECT_TRUE(weakGroup.expired());

    // A stopped and restarted request keeps its second run's callbacks.
    server->faults().clear();
    auto api = std::make_shared<ProbeApi>();
    api->start([](VeltraBaseApi&) {}, [](VeltraBaseApi&) {});
    // Stopping before the reply arrives leaves the object reusable; run starts it again with its
    // own callbacks and must see the reply.
    api->stop();
    EXPECT_TRUE(run(api));
}

TEST_F(RequestFrameworkTest, ATimeOutIsATransportFailureWithoutStatus)
{
    addFault("*", "/opt-app-service/probe", Fault::Kind::None, 200, nullptr, 3.0);
    auto api = std::make_shared<ProbeApi>();
    // A 0.3 s time-out against a reply delayed by three seconds, so the client gives up first. No
    // response ever arrived, hence status 0 and the transport's TimedOut code.
    api->timeout = host::Seconds(0.3);
    EXPECT_FALSE(run(api));
    EXPECT_EQ(api->responseStatusCode(), 0);
    ASSERT_TRUE(api->error());
    EXPECT_EQ(api->error()->code, static_cast<long long>(host::net::NetErrorCode::TimedOut));
    EXPECT_EQ(api->errorDescription(), "The request timed out.");
}

TEST_F(RequestFrameworkTest, EnvelopeReadings)
{
    // reply is the JSON the server sends; code and reason are what responseCode and errorReason
    // are expected to read from it.
    struct Case {
        json reply;
        std::int64_t code;
        std::optional<std::string> reason;
    };
    // A string code such as "100011" is read as its number. A reply without "code", or one that is
    // not an object, reads as 0. A fractional code is cut down, so 200.7 reads as 200.
    const Case cases[] = {
        {{{"code", 200}, {"data", 1}}, 200, std::nullopt},
        {{{"code", "100011"}, {"resultMessage", "不支持"}}, 100011, "不支持"},
        {{{"code", 500}, {"reason", "r"}, {"resultMessage", "m"}}, 500, "r"}, // "reason" wins
        {{{"data", 1}}, 0, std::nullopt},
        {json::array({1, 2}), 0, std::nullopt},
        // A code far out of range is clamped, not cast (which would be undefined).
        {{{"code", 1e300}}, std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {{{"code", 200.7}}, 200, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        server->faults().clear();
        addFault("*", "/opt-app-service/probe", Fault::Kind::Json, 200, c.reply);
        auto api = std::make_shared<ProbeApi>();
        // Each run succeeds because the HTTP status is 200 and the body is JSON; an envelope code
        // other than 200 is not a transport failure.
        ASSERT_TRUE(run(api));
        EXPECT_EQ(api->responseCode(), c.code);
        EXPECT_EQ(api->errorReason(), c.reason);
    }
}

TEST_F(RequestFrameworkTest, AStoppedRequestCallsNothing)
{
    // The reply is delayed by half a second, so stop is called before it arrives.
    addFault("*", "/opt-app-service/probe", Fault::Kind::None, 200, nullptr, 0.5);
    auto api = std::make_shared<ProbeApi>();
    int calls = 0;
    api->start([&](VeltraBaseApi&) { ++calls; }, [&](VeltraBaseApi&) { ++calls; });
    api->stop();
    // The predicate is never true, so the loop runs the whole second, long enough for the 0.5 s
    // reply to land; calls staying 0 shows that the stopped request ignored it.
    env.runUntil([] { return false; }, host::Seconds(1));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(api->isExecuting());
}

} // namespace
