/*
 * Tests the request monitor against a local stub server, which also stands in for the monitor's
 * collector. Requests pass through HttpClient's interceptors, KQApmProtocol picks which ones to
 * record, and KQLogUploadManager queues the records. The queue is posted as a JSON array to
 * /frontapilog: once at once, then on a ten-second timer driven by the test clock. The fixture
 * adds routes and installs monitoring and the fingerprint. Each test then fetches, moves the clock
 * with env.advance, and reads the collector's posts from the server's request log.
 */
#include "tests/app/request/StubTestSupport.h"

#include "app/apm/ApmStartup.h"
#include "app/apm/KQApmProtocol.h"
#include "app/apm/KQApmSDK.h"
#include "app/apm/KQLogUploadManager.h"
#include "app/telemetry/ZQLogManager.h"
#include "app/telemetry/ZQReqLogURLProtocol.h"
#include "host/foundation/Bundle.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServerRequest.h"
#include "host/net/HttpServerResponse.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using nlohmann::json;

class ApmTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        // Replies with two comma-separated ids in sw-tid. A record should keep only the first id,
        // abc123.
        server->route("GET", "/tid/two", [](const host::net::HttpServerRequest&, host::net::HttpServerResponse& response) {
            response.headers.set("sw-tid", "abc123,def456");
            response.setJson(json{{"code", 200}});
        });
        server->route("GET", "/tid/none", [](const host::net::HttpServerRequest&, host::net::HttpServerResponse& response) {
            // A 404 with no sw-tid header, so its record's tid comes out empty.
            response.setJson(json{{"code", 200}}, 404);
        });
        installRequestMonitoring(3); // development: the test collector
        installRequestFingerprint();
    }

    // Sends through the shared client and spins the main loop until the reply callback fires, for
    // at most 30 seconds. The result is -1 if no status arrived in that time.
    long fetch(const std::string& url, host::net::HttpRequest request = {})
    {
        std::optional<long> status;
        request.url = url;
        host::net::HttpClient::shared().send(std::move(request), [&](const host::net::HttpResponse& r) { status = r.statusCode; });
        EXPECT_TRUE(env.runUntil([&] { return status.has_value(); }, host::Seconds(30)));
        return status.value_or(-1);
    }

    // Only POSTs to the collector path count. Every other request the server logged is left out.
    std::vector<stub::LoggedRequest> collectorPosts() const { return server->requestLog().entries("/frontapilog", "POST"); }

    // Every record the collector received, in order.
    std::vector<json> collected() const
    {
        // Each post body is a JSON array of records, flattened here in post order, then array
        // order.
        std::vector<json> out;
        for (const auto& post : collectorPosts())
            for (const auto& record : json::parse(post.body))
                out.push_back(record);
        return out;
    }

    // Polls for at most five seconds, so a post that never comes fails the assertion instead of
    // hanging.
    bool waitForPosts(std::size_t count)
    {
        return env.runUntil([&] { return collectorPosts().size() >= count; }, host::Seconds(5));
    }
};

TEST_F(ApmTest, OnlyTheBusinessHostsRequestsAreRecordedWithTheElevenKeys)
{
    auto base = server->url();
    ASSERT_EQ(fetch(base + "/tid/two"), 200);
    // The first recorded request is posted at once. Later records wait in the queue for the timer,
    // which is why the 404 below stays queued.
    ASSERT_TRUE(waitForPosts(1)); // the first firing comes at once
    ASSERT_EQ(fetch(base + "/tid/none"), 404);

    host::net::HttpRequest upload;
    upload.method = "POST";
    upload.setRawBody("--b\r\n\r\nx\r\n--b--\r\n", "multipart/form-data; boundary=b");
    // Of the four fetches below, none adds a record: a multipart upload, a query naming bi-log,
    // another host on the same port, and a port with nothing listening. The queue holds only the
    // 404's record.
    fetch(base + "/health", upload);
    fetch(base + "/health?from=bi-log");
    auto port = base.substr(base.rfind(':'));
    fetch("http://localhost" + port + "/health");    // not the business's host
    fetch("http://127.0.0.1:1/health");               // no reply: no record
    EXPECT_EQ(KQLogUploadManager::sharedManager().qt().size(), 1u);
    EXPECT_EQ(collectorPosts().size(), 1u);

    env.advance(host::Seconds(10));
    ASSERT_TRUE(waitForPosts(2));
    auto records = collected();
    ASSERT_EQ(records.size(), 2u);

    // Exactly these eleven keys must appear in each record, with no extras.
    const std::set<std::string> keys{"ac", "dt", "b", "vs", "hc", "tid", "au", "st", "dst", "det", "et"};
    const std::regex digits("[0-9]+");
    for (const auto& record : records) {
        SCOPED_TRACE(record.dump());
        std::set<std::string> got;
        for (auto it = record.begin(); it != record.end(); ++it)
            got.insert(it.key());
        EXPECT_EQ(got, keys);
        EXPECT_EQ(record["ac"], "Veltra-iOS");
        EXPECT_EQ(record["dt"], "iOS");
        EXPECT_EQ(record["b"], "");
        EXPECT_EQ(record["vs"], host::Bundle::main().shortVersion());
        EXPECT_TRUE(record["hc"].is_number_integer());
        for (const char* key : {"st", "et", "dst", "det"})
            EXPECT_TRUE(std::regex_match(record[key].get<std::string>(), digits)) << key;
        EXPECT_LE(std::stoll(record["st"].get<std::string>()), std::stoll(record["et"].get<std::string>()));
    }
    EXPECT_EQ(records[0]["au"], base + "/tid/two");
    EXPECT_EQ(records[0]["hc"], 200);
    EXPECT_EQ(records[0]["tid"], "abc123");
    EXPECT_EQ(records[1]["au"], base + "/tid/none");
    EXPECT_EQ(records[1]["hc"], 404);
    EXPECT_EQ(records[1]["tid"], "");

    // The collector's own posts carry nothing but the records.
    const auto post = collectorPosts().back();
    // Checks that the fingerprint header stays off the collector's own posts, and that the body is
    // indented JSON.
    EXPECT_FALSE(post.headers.get("nuvra").has_value());
    EXPECT_NE(post.body.find("\n    "), std::string::npos) << "pretty-printed";
}

TEST_F(ApmTest, RecordsArePostedEveryTenSecondsAndNeverTwice)
{
    auto base = server->url();
    fetch(base + "/health");
    ASSERT_TRUE(waitForPosts(1));
    fetch(base + "/health?n=2");
    fetch(base + "/health?n=3");
    // Nine seconds is one short of the interval, so nothing more may be posted yet. The tenth
    // second sends both queued records in one post, in the order they were fetched.
    env.advance(host::Seconds(9));
    env.runUntilIdle();
    EXPECT_EQ(collectorPosts().size(), 1u);
    env.advance(host::Seconds(1));
    ASSERT_TRUE(waitForPosts(2));
    auto second = json::parse(collectorPosts()[1].body);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]["au"], base + "/health?n=2");
    EXPECT_EQ(second[1]["au"], base + "/health?n=3");
    // An empty queue at the next firing makes no post. Three records in total show that none was
    // sent twice.
    env.advance(host::Seconds(10)); // nothing new: nothing posted
    env.runUntilIdle();
    EXPECT_EQ(collectorPosts().size(), 2u);
    EXPECT_EQ(collected().size(), 3u);
}

TEST_F(ApmTest, WithoutACollectorStateRecordsWaitAndTheListIsBounded)
{
    // With 0 as the second argument, nothing is posted, even after 30 seconds.
    KQApmSDK::shared().startWithAppName("Veltra-iOS", 0);
    auto& manager = KQLogUploadManager::sharedManager();
    // 1005 inserts against a bounded list. The oldest are dropped, so the front being "5" means
    // the first five went and the newest kLimit are kept.
    for (int i = 0; i < 1005; ++i)
        manager.inserQtObject(json{{"au", std::to_string(i)}});
    env.advance(host::Seconds(30));
    env.runUntilIdle();
    EXPECT_TRUE(collectorPosts().empty());
    auto kept = manager.qt();
    ASSERT_EQ(kept.size(), KQLogUploadManager::kLimit);
    EXPECT_EQ(kept.front()["au"], "5");

    // Restarting with 2 sends the whole held queue in one post and empties it.
    KQApmSDK::shared().startWithAppName("Veltra-iOS", 2);
    env.advance(host::Seconds(10));
    ASSERT_TRUE(waitForPosts(1));
    EXPECT_EQ(collected().size(), KQLogUploadManager::kLimit);
    EXPECT_TRUE(manager.qt().empty());
}

TEST_F(ApmTest, ARecordWithBytesThatAreNotUtf8IsStillPosted)
{
    KQApmSDK::shared().startWithAppName("Veltra-iOS", 2);
    auto& manager = KQLogUploadManager::sharedManager();
    // A reply header is copied into the record as the server sent it.
    manager.inserQtObject(json{{"tid", std::string("ab\xFF\xFE")}, {"au", "x"}});
    env.advance(host::Seconds(10));
    ASSERT_TRUE(waitForPosts(1));
    auto records = collected();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["tid"], "ab\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(manager.qt().empty());
}

TEST_F(ApmTest, InterceptionTestTable)
{
    // Each case gives a URL, an optional Content-Type, and whether the request carries the
    // monitor's mark. The expected results: only http or https, in any letter case, to a host
    // under veltra.example is taken. A multipart body, the collector path, the bi-log host, the
    // crashlytics path, another domain, another scheme, or the mark each keep a request out.
    KQApmSDK::shared().setBusinessDomains(std::vector<std::string>{"veltra.example"});
    struct Case {
        std::string url;
        std::string contentType;
        bool marked;
        bool taken;
    };
    for (const auto& c : std::vector<Case>{
             {"https://gateway.veltra.example/opt-app-service/x", "", false, true},
             {"HTTP://gateway.veltra.example/x", "", false, true},
             {"https://gateway.veltra.example/x", "multipart/form-data; boundary=z", false, false},
             {"https://apm.veltra.example/frontapilog", "", false, false},
             {"https://bi-log.veltra.example/trace/log/", "", false, false},
             {"https://gateway.veltra.example/crashlytics", "", false, false},
             {"https://other.example/x", "", false, false},
             {"ftp://gateway.veltra.example/x", "", false, false},
             {"https://gateway.veltra.example/x", "", true, false},
         }) {
        SCOPED_TRACE(c.url);
        host::net::HttpRequest request("GET", c.url);
        if (!c.contentType.empty())
            request.headers.set("Content-Type", c.contentType);
        if (c.marked)
            request.setMark(std::string(kApmRequestMarkKey));
        EXPECT_EQ(KQApmProtocol::canInitWithRequest(request), c.taken);
    }
}

// Monitoring is installed at start-up and leads every client; a developer who switches the request
// log on puts it before the monitor, so that it shows every request, the business's gateway's too
// (which the monitor then leaves alone: they carry the log's mark).
TEST_F(ApmTest, TheRequestLogSwitchedOnGoesBeforeTheMonitorAndTakesEveryRequest)
{
    // Right after set-up, the monitor must be the first interceptor.
    auto isMonitor = [](const auto& i) { return std::dynamic_pointer_cast<KQApmProtocol>(i) != nullptr; };
    auto isRequestLog = [](const auto& i) { return std::dynamic_pointer_cast<ZQReqLogURLProtocol>(i) != nullptr; };
    ASSERT_FALSE(host::net::HttpClient::shared().interceptors().empty());
    EXPECT_TRUE(isMonitor(host::net::HttpClient::shared().interceptors().front()));

    ZQReqLogURLProtocol::startFetch();
    installRequestMonitoring(3); // twice: still one interceptor, still after the request log
    // Checks both the shared client and a freshly made client: the request log first, the monitor
    // second, and one of each.
    for (const auto& interceptors : {host::net::HttpClient::shared().interceptors(), host::net::HttpClient().interceptors()}) {
        ASSERT_GE(interceptors.size(), 2u);
        EXPECT_TRUE(isRequestLog(interceptors[0]));
        EXPECT_TRUE(isMonitor(interceptors[1]));
        EXPECT_EQ(std::count_if(interceptors.begin(), interceptors.end(), isMonitor), 1);
        EXPECT_EQ(std::count_if(interceptors.begin(), interceptors.end(), isRequestLog), 1);
    }

    auto base = server->url();
    auto port = base.substr(base.rfind(':'));
    // Both requests reach the request log. The monitor records neither, so nothing is queued or
    // posted.
    fetch(base + "/health");                       // the business's gateway
    fetch("http://localhost" + port + "/health");  // another host
    auto logged = ZQLogManager::sharedManager().requestLogArr();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]->url, base + "/health");
    EXPECT_EQ(logged[1]->url, "http://localhost" + port + "/health");
    EXPECT_TRUE(KQLogUploadManager::sharedManager().qt().empty());
    EXPECT_TRUE(collectorPosts().empty());
}

TEST_F(ApmTest, BusinessRequestsCarryTheFingerprint)
{
    // The saved user agent is one input to the fingerprint. The header must be four $-separated
    // parts: text without $, then 32, then sixteen upper-case hex digits, then decimal digits.
    Util::saveForKeyWithStringValue(kUserAgentKey, "Veltra/3.2.0 (iPhone; iOS 16.0)");
    auto api = std::make_shared<VeltraBaseApi>();
    run(api);
    auto value = api->sentHeaders().get("nuvra");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::regex_match(*value, std::regex(R"([^$]+\$32\$[0-9A-F]{16}\$[0-9]+)"))) << *value;
}

} // namespace
