/*
 * Tests OSSUploadManager end to end against the stub server. The stub serves the
 * upload-credential, callback and station-token endpoints and also plays the object storage
 * service. An upload fetches credentials, or reuses ones cached in ZQOSSAuthStore until they
 * expire, then signs and PUTs the bytes with an x-oss-callback header; the storage stub calls the
 * gateway callback before answering. Results come back through handlers that may run on a
 * background thread, so Outcome collects them under a mutex while the test thread pumps the run
 * loop. Other tests pin down station-token signing, expiration parsing, and OSSClient's
 * string-to-sign and URL addressing.
 */
#include "tests/support/StubTest.h"

#include "app/core/Util.h"
#include "app/request/GetTarvoOSSAuthApi.h"
#include "app/request/OSSClient.h"
#include "app/request/OSSUploadManager.h"
#include "app/request/UploadImageResultModel.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "host/crypto/Base64.h"
#include "host/crypto/Digest.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/UserDefaults.h"
#include "host/net/HttpClient.h"
#include "host/net/Url.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

using nlohmann::json;
using stub::Fault;
using testsupport::StubTest;

// Gateway paths the stub logs: the credential fetch, the callback the storage stub makes, and the
// station token request.
const std::string kCredentials = "/opt-app-service/inspection/upload-info";
const std::string kCallback = "/opt-app-service/inspection/callback-upload";
const std::string kToken = "/creative-mirror-service/gateway/oss/app/token";

// What one upload reported, from whichever thread.
struct Outcome {
    // Guards every field, since handlers arrive on the storage client's thread or the main thread
    // while the test thread polls done().
    std::mutex mutex;
    std::optional<std::string> success;
    std::optional<host::Error> failure;
    bool bareFailure = false;
    // Whether the last report ran on the main dispatch queue; the cases assert which thread each
    // kind of outcome uses.
    bool onMain = false;
    // Counts every report, so tests can check that exactly one arrived.
    int calls = 0;

    OSSUploadManager::Success onSuccess()
    {
        // Captures this, so the Outcome must outlive the upload's handlers; each test keeps it on
        // the stack and waits on it before returning.
        return [this](const std::string& result) {
            std::lock_guard lock(mutex);
            success = result;
            onMain = host::DispatchQueue::main().isCurrent();
            ++calls;
        };
    }
    OSSUploadManager::Failure onFailure()
    {
        return [this](const host::Error& error) {
            std::lock_guard lock(mutex);
            failure = error;
            onMain = host::DispatchQueue::main().isCurrent();
            ++calls;
        };
    }
    bool done()
    {
        std::lock_guard lock(mutex);
        return calls > 0;
    }
};

class OSSUploadManagerTest : public StubTest {
protected:
    // Eight bytes starting "JPEG" followed by binary zeros, so comparing the PUT body also checks
    // that embedded NULs survive.
    std::vector<std::uint8_t> bytes{'J', 'P', 'E', 'G', 0, 1, 2, 3};

    void SetUp() override
    {
        StubTest::SetUp();
        Util::enSaveForKeyWithIntValue("product_id", 10086);
    }

    void wait(Outcome& outcome)
    {
        ASSERT_TRUE(env.runUntil([&] { return outcome.done(); }, host::Seconds(30)));
        // After the first report the loop runs 0.2 s longer, so a second report would be counted
        // before assertions read calls.
        env.runUntil([] { return false; }, host::Seconds(0.2)); // nothing more should arrive
    }

    // The data object of the stub's credential fixture. It serves as the expected cache content
    // and as a template for edited credentials.
    json credentials() { return server->fixtures().load("oss/credentials").value()["data"]; }

    static json callbackOf(const stub::LoggedRequest& put)
    {
        // The callback header is base64 text of a JSON object; decoding and then parsing yields
        // callbackUrl and callbackBody.
        auto decoded = host::crypto::base64Decode(put.headers.value("x-oss-callback"));
        return json::parse(host::crypto::textOf(decoded.value()));
    }

    std::string objectUrl(const std::string& bucket, const std::string& key)
    {
        auto port = std::to_string(server->port());
        return "http://" + bucket + ".127.0.0.1:" + port + "/" + key;
    }
};

TEST_F(OSSUploadManagerTest, FreshCredentialsPutWithTheCallbackAndRelayItsAnswer)
{
    Outcome outcome;
    auto uploader = OSSUploadManager::create();
    uploader->uploadToALiData(bytes, "shot_1.jpg", "MainCamera", outcome.onSuccess(), outcome.onFailure());
    uploader.reset(); // the caller lets go; the upload keeps itself alive
    wait(outcome);

    // The service calls the gateway back while it answers the put.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET " + kCredentials, "PUT /veltra-inspection/inspection/2023/shot_1.jpg", "POST " + kCallback}));
    auto put = server->requestLog().entries("/veltra-inspection/inspection/2023/shot_1.jpg").at(0);
    EXPECT_EQ(put.body, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(put.headers.value("Content-Type"), "image/jpeg");
    EXPECT_EQ(put.headers.value("x-oss-security-token"), "stub-security-token");
    // Authorization is "OSS ", then the access key id and a colon, then the signature.
    EXPECT_EQ(put.headers.value("Authorization").rfind("OSS STS.stubAccessKey:", 0), 0u);
    auto callback = callbackOf(put);
    EXPECT_EQ(callback["callbackUrl"], server->url() + "/opt-app-service/inspection/callback-upload");
    // callbackBody is form-encoded: the key without the bucket, the appCode given to the upload,
    // and the stored product_id 10086.
    EXPECT_EQ(callback["callbackBody"], "fileNameWithoutBucket=inspection/2023/shot_1.jpg&appCode=MainCamera&productId=10086");
    auto gateway = server->requestLog().entries(kCallback).at(0);
    EXPECT_EQ(gateway.body, "fileNameWithoutBucket=inspection/2023/shot_1.jpg&appCode=MainCamera&productId=10086");

    ASSERT_TRUE(outcome.success) << (outcome.failure ? outcome.failure->reason : "");
    EXPECT_FALSE(outcome.onMain); // the storage client's own thread
    // For images, the success string is the callback's JSON answer passed through, so it parses
    // into UploadImageResultModel.
    auto answer = JsonModel::fromJsonString<UploadImageResultModel>(*outcome.success);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ((*answer)->code(), 200);
    EXPECT_EQ((*answer)->acceptedUrl(), "https://veltra-inspection.objects.veltra.example/inspection/2023/shot_1.jpg");

    // The service keeps the object as sent.
    std::optional<host::net::HttpResponse> stored;
    // Fetching the object back from the stub confirms it stored the exact bytes.
    host::net::HttpClient::shared().send(host::net::HttpRequest("GET", server->url() + "/veltra-inspection/inspection/2023/shot_1.jpg"),
                                         [&](const host::net::HttpResponse& r) { stored = r; });
    ASSERT_TRUE(env.runUntil([&] { return stored.has_value(); }, host::Seconds(10)));
    EXPECT_EQ(stored->statusCode, 200);
    EXPECT_EQ(stored->body, std::string(bytes.begin(), bytes.end()));
}

TEST_F(OSSUploadManagerTest, AZipGetsItsUrlBuiltHereUnderTheLogFolder)
{
    Outcome outcome;
    // An empty appCode still yields "appCode=" in the callback body.
    OSSUploadManager::create()->uploadToALiData(bytes, "log_2023.zip", "", outcome.onSuccess(), outcome.onFailure());
    wait(outcome);
    ASSERT_TRUE(outcome.success);
    // For a zip, the success string is a URL built from bucket and key rather than the callback's
    // answer. The key goes under apps/inspection-log/ instead of the credential folder.
    EXPECT_EQ(*outcome.success, objectUrl("veltra-inspection", "apps/inspection-log/log_2023.zip"));
    auto put = server->requestLog().entries("/veltra-inspection/apps/inspection-log/log_2023.zip").at(0);
    EXPECT_EQ(put.headers.value("Content-Type"), "application/zip");
    // The callback body names folder and name, not the object key.
    EXPECT_EQ(callbackOf(put)["callbackBody"], "fileNameWithoutBucket=inspection/2023/log_2023.zip&appCode=&productId=10086");
}

TEST_F(OSSUploadManagerTest, ACallbackAnswerOtherThan200IsAFailure)
{
    // A callback answer of code 500 with a resultMessage turns into a failure carrying both as
    // code and reason.
    setFixture("oss/callback", {{"code", 500}, {"resultMessage", "入库失败"}});
    Outcome outcome;
    OSSUploadManager::create()->uploadToALiData(bytes, "shot.jpg", "FrontCamera", outcome.onSuccess(), outcome.onFailure());
    wait(outcome);
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->code, 500);
    EXPECT_EQ(outcome.failure->reason, "入库失败");
    // Only the failure is reported, with no success alongside it.
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(OSSUploadManagerTest, StorageAndCredentialFailures)
{
    // code is the expected error code and onMain the thread of the failure report. puts is how
    // many PUTs reach the storage stub. reasonHas is a substring the reason must contain; the
    // empty default matches any reason, since find("") returns 0.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        long long code;
        bool onMain;
        int puts;
        std::string reasonHas = {};
    };
    const std::string putPath = "/veltra-inspection/inspection/2023/shot.jpg";
    // Credential failures are reported on the main thread before any PUT. Storage and callback
    // failures come from the storage client's thread after at least one PUT. A 503 is retried
    // twice, giving three PUTs, while a 403 gets a single PUT.
    const std::vector<Case> cases = {
        {"credential request fails", [&] { addFault("*", kCredentials, Fault::Kind::Status, 500); }, kVeltraErrorBadServerResponse, true, 0},
        {"no credentials in the reply", [&] { setFixture("oss/credentials", {{"code", 200}, {"data", nullptr}}); },
         kOSSUploadErrorCredentials, true, 0},
        {"the service refuses the signature",
         [&] {
             auto fixture = server->fixtures().load("oss/credentials").value();
             fixture["data"]["accessKeySecret"] = "rotated";
             // The stub now verifies with a secret the client was never given.
             server->faults().clear();
             ASSERT_TRUE(server->fixtures().set("oss/credentials", fixture).ok());
             auto handed = fixture;
             handed["data"]["accessKeySecret"] = "stub-access-secret-not-for-production";
             // This fault answers the client's credential GET with a copy carrying another secret,
             // while the stub's own fixture now holds "rotated", so the two sides sign
             // differently.
             addFault("GET", kCredentials, Fault::Kind::Json, 200, handed);
         },
         kOSSErrorServer, false, 1, "object storage answered 403 SignatureDoesNotMatch: "},
        {"the callback server fails", [&] { addFault("*", kCallback, Fault::Kind::Status, 500); }, kOSSErrorCallbackFailed, false, 1,
         "upload callback failed: callback server answered 500"},
        {"the storage answers 403", [&] { addFault("PUT", putPath, Fault::Kind::Status, 403); }, kOSSErrorServer, false, 1,
         "object storage answered 403"},
        {"the storage stays down: two retries", [&] { addFault("PUT", putPath, Fault::Kind::Status, 503); }, kOSSErrorServer, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults, fixture overrides and the log are reset per row, so each arrange starts from the
        // stock stub.
        server->faults().clear();
        server->fixtures().clearOverrides();
        server->requestLog().clear();
        c.arrange();
        Outcome outcome;
        OSSUploadManager::create()->uploadToALiData(bytes, "shot.jpg", "MainCamera", outcome.onSuccess(), outcome.onFailure());
        wait(outcome);
        EXPECT_FALSE(outcome.success);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->code, c.code) << outcome.failure->reason;
        EXPECT_NE(outcome.failure->reason.find(c.reasonHas), std::string::npos) << outcome.failure->reason;
        EXPECT_EQ(outcome.onMain, c.onMain);
        EXPECT_EQ(server->requestLog().entries(putPath, "PUT").size(), static_cast<std::size_t>(c.puts));
    }
    // A storage hiccup is retried and the upload goes through.
    server->faults().clear();
    server->requestLog().clear();
    // Going by the two PUTs expected below, this fault fails only the first attempt, and the retry
    // succeeds.
    addFault("PUT", putPath, Fault::Kind::Status, 500, nullptr, 0, 1);
    Outcome outcome;
    OSSUploadManager::create()->uploadToALiData(bytes, "shot.jpg", "MainCamera", outcome.onSuccess(), outcome.onFailure());
    wait(outcome);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(server->requestLog().entries(putPath, "PUT").size(), 2u);
}

TEST_F(OSSUploadManagerTest, CachedCredentialsAreUsedUntilTheyExpire)
{
    // Expirations are set relative to the environment's wall clock, one hour ahead or one second
    // behind.
    const auto now = env.clock().wallNow();
    auto isoTime = [](std::chrono::system_clock::time_point t) {
        // Formats with a numeric zone offset in the Asia/Shanghai zone, the form expirationDate
        // parses.
        return host::DateFormat::formatTime(t, "yyyy-MM-dd'T'HH:mm:ssZ", "Asia/Shanghai");
    };
    struct Case {
        const char* name;
        std::optional<json> cached;
        int credentialRequests;
    };
    auto valid = credentials();
    valid["expiration"] = isoTime(now + std::chrono::hours(1));
    auto expired = credentials();
    expired["expiration"] = isoTime(now - std::chrono::seconds(1));
    auto unreadable = credentials();
    unreadable["expiration"] = "soon";
    auto incomplete = credentials();
    incomplete.erase("folder");
    // Only a complete, unexpired cache with a readable expiration avoids the credential request.
    // An unparseable expiration, a missing folder or an empty cache each causes one fetch.
    const Case cases[] = {
        {"valid cache: no request", valid, 0},
        {"expired a second ago", expired, 1},
        {"unreadable expiration", unreadable, 1},
        {"incomplete cache", incomplete, 1},
        {"nothing cached", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->requestLog().clear();
        // Passing nullopt clears the cache, as the "nothing cached" row relies on.
        ZQOSSAuthStore::cacheAuthData(c.cached);
        Outcome outcome;
        // uploadData takes no appCode; the callback body shows it as Final.
        OSSUploadManager::create()->uploadData(bytes, "final_1.jpg", outcome.onSuccess(), outcome.onFailure());
        wait(outcome);
        ASSERT_TRUE(outcome.success) << (outcome.failure ? outcome.failure->reason : "");
        EXPECT_EQ(server->requestLog().entries(kCredentials).size(), static_cast<std::size_t>(c.credentialRequests));
        auto put = server->requestLog().entries("/veltra-inspection/inspection/2023/final_1.jpg", "PUT").at(0);
        EXPECT_EQ(callbackOf(put)["callbackBody"], "fileNameWithoutBucket=inspection/2023/final_1.jpg&appCode=Final&productId=10086");
        if (c.credentialRequests) {
            EXPECT_EQ(ZQOSSAuthStore::cachedAuthData(), credentials()); // the fresh reply is cached
        }
    }

    // A zip of the cached kind goes under its own log folder.
    Outcome zip;
    // A zip through uploadData goes under apps/dividuruz/log/, a different folder from the one
    // uploadToALiData uses.
    OSSUploadManager::create()->uploadData(bytes, "crash.zip", zip.onSuccess(), zip.onFailure());
    wait(zip);
    EXPECT_EQ(zip.success, objectUrl("veltra-inspection", "apps/dividuruz/log/crash.zip"));
}

TEST_F(OSSUploadManagerTest, CredentialsThatArriveExpiredAreFetchedOnceThenTheUploadFails)
{
    auto stale = credentials();
    // A past expiration makes the freshly fetched credentials unusable. The manager fetches once,
    // does not fetch again, and fails before any PUT.
    stale["expiration"] = "2001-01-01T00:00:00Z";
    setFixture("oss/credentials", {{"code", 200}, {"data", stale}});
    Outcome outcome;
    OSSUploadManager::create()->uploadData(bytes, "final.jpg", outcome.onSuccess(), outcome.onFailure());
    wait(outcome);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->code, kOSSUploadErrorCredentials);
    EXPECT_EQ(server->requestLog().entries(kCredentials).size(), 1u);
    EXPECT_EQ(paths(), std::vector<std::string>{"GET " + kCredentials});

    // A reply without credentials fails the upload too (and caches nothing).
    ZQOSSAuthStore::cacheAuthData(std::nullopt);
    // Data holding only bucketName counts as no credentials.
    setFixture("oss/credentials", {{"code", 200}, {"data", {{"bucketName", "b"}}}});
    Outcome none;
    OSSUploadManager::create()->uploadData(bytes, "final.jpg", none.onSuccess(), none.onFailure());
    wait(none);
    ASSERT_TRUE(none.failure);
    EXPECT_EQ(none.failure->code, kOSSUploadErrorCredentials);
    EXPECT_FALSE(ZQOSSAuthStore::cachedAuthData());
}

TEST_F(OSSUploadManagerTest, CachedCredentialsAreKeptEncryptedAndAPlainEntryIsMovedOnce)
{
    // Flushes the settings, then concatenates every file in the directory holding the settings
    // database, so the checks cover all files there, not only the database file.
    auto databaseText = [] {
        host::UserDefaults::standard().synchronize();
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(host::UserDefaults::standard().databasePath().parent_path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    const std::string secret = credentials()["accessKeySecret"];
    const std::string token = credentials()["securityToken"];

    // Fetched credentials: usable from the cache, nowhere in clear in the settings database.
    bool received = false;
    // Fetches and caches credentials without uploading; the handler receives true on success, and
    // no failure handler is given.
    OSSUploadManager::create()->getOSSAuthInfoSuccess([&](bool yes) { received = yes; }, nullptr);
    ASSERT_TRUE(env.runUntil([&] { return received; }, host::Seconds(10)));
    EXPECT_EQ(ZQOSSAuthStore::cachedAuthData(), credentials());
    // hasKeyInUserDefaults finds no plain entry under kOSSAuthDataKey, although the cache read
    // above returns the credentials.
    EXPECT_FALSE(Util::hasKeyInUserDefaults(kOSSAuthDataKey));
    auto stored = databaseText();
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(stored.find(token), std::string::npos);

    // A plain entry left by an earlier version is read once, moved, and the upload uses it.
    ZQOSSAuthStore::cacheAuthData(std::nullopt);
    auto legacy = credentials();
    legacy["folder"] = "legacy";
    // Stores credentials as a plain entry, with folder changed to "legacy" so the PUT path shows
    // this entry was used.
    Util::saveForKeyWithObject(kOSSAuthDataKey, legacy);
    server->requestLog().clear();
    Outcome outcome;
    OSSUploadManager::create()->uploadData(bytes, "final_2.jpg", outcome.onSuccess(), outcome.onFailure());
    wait(outcome);
    ASSERT_TRUE(outcome.success) << (outcome.failure ? outcome.failure->reason : "");
    EXPECT_TRUE(server->requestLog().entries(kCredentials).empty());
    EXPECT_EQ(server->requestLog().entries("/veltra-inspection/legacy/final_2.jpg", "PUT").size(), 1u);
    // Once the upload is done the plain entry is gone, while deDictionaryForKey returns the same
    // credentials, so the entry was moved rather than copied.
    EXPECT_FALSE(Util::hasKeyInUserDefaults(kOSSAuthDataKey));
    EXPECT_EQ(Util::deDictionaryForKey(kOSSAuthDataKey), legacy);
}

TEST_F(OSSUploadManagerTest, StationUploadsWithASignedToken)
{
    struct Case {
        const char* name;
        std::string fileName;
        bool expectUrl;
    };
    // Station uploads take a serial number and send no x-oss-callback. Only a .zip name reports a
    // URL; a non-zip is still PUT but calls neither handler.
    for (const auto& c : {Case{"zip", "robot.zip", true}, Case{"not a zip: nothing is reported", "robot.txt", false}}) {
        SCOPED_TRACE(c.name);
        server->requestLog().clear();
        Outcome outcome;
        std::atomic<bool> failed{false};
        // The station failure handler takes no arguments, unlike the Failure type used by the
        // other uploads.
        OSSUploadManager::create()->tarvo_uploadToALiData(bytes, "TV-0042", c.fileName, outcome.onSuccess(), [&] { failed = true; });
        if (c.expectUrl) {
            wait(outcome);
            // The URL uses https, the tarvo-station bucket as subdomain, the stub's host and port,
            // and the key logs/TV-0042/ plus the file name.
            EXPECT_EQ(outcome.success, "https://tarvo-station.127.0.0.1:" + std::to_string(server->port()) + "/logs/TV-0042/" + c.fileName);
        } else {
            // With nothing reported, the wait is on the PUT reaching the stub; the extra 0.5 s
            // lets a late report show up in calls.
            ASSERT_TRUE(env.runUntil([&] { return server->requestLog().entries("/tarvo-station/logs/TV-0042/" + c.fileName).size() == 1; },
                                     host::Seconds(30)));
            env.runUntil([] { return false; }, host::Seconds(0.5));
            EXPECT_EQ(outcome.calls, 0);
        }
        EXPECT_FALSE(failed);
        auto put = server->requestLog().entries("/tarvo-station/logs/TV-0042/" + c.fileName).at(0);
        EXPECT_EQ(put.headers.value("x-oss-security-token"), "stub-station-token");
        EXPECT_FALSE(put.headers.contains("x-oss-callback"));
        auto token = server->requestLog().entries(kToken).at(0);
        EXPECT_EQ(token.remoteAddress, "127.0.0.1");
    }

    // A token the service refuses fails the upload, without arguments, on the main thread.
    setFixture("oss/station_apps", {{"apps", json::array()}});
    std::atomic<bool> failed{false};
    bool failedOnMain = false;
    Outcome outcome;
    OSSUploadManager::create()->tarvo_uploadToALiData(bytes, "TV-0042", "robot.zip", outcome.onSuccess(), [&] {
        failedOnMain = host::DispatchQueue::main().isCurrent();
        failed = true;
    });
    ASSERT_TRUE(env.runUntil([&] { return failed.load(); }, host::Seconds(30)));
    // Unlike storage failures on the other uploads, this failure is delivered on the main thread.
    EXPECT_TRUE(failedOnMain);
    EXPECT_EQ(outcome.calls, 0);
}

TEST(GetTarvoOSSAuthApiTest, TheTokenQueryIsSignedAsTheServiceExpects)
{
    host::ScopedAppEnvironment env;
    // Each server state has its own appKey, so switching state changes the key in the query.
    const std::pair<VeltraServerState, const char*> states[] = {
        {VeltraServerState::Production, "431c853f25064b8124c1687dfec15a42"},
        {VeltraServerState::Uat, "36508c13b88ffb25a141b11f5c862b0c"},
    };
    for (const auto& [state, appKey] : states) {
        SCOPED_TRACE(appKey);
        VeltraServerConfig::sharedInstance().setServerState(state);
        auto api = GetTarvoOSSAuthApi::initWithSerialNo("TV-0042");
        auto url = host::net::Url::parse(api->requestUrl()).value();
        EXPECT_EQ(url.path(), "/creative-mirror-service/gateway/oss/app/token");
        auto items = url.queryItems();
        // Five items in fixed order: serialNo, appKey, nonce, timestamp, then the signature.
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0], (host::net::QueryItem{"serialNo", "TV-0042"}));
        EXPECT_EQ(items[1], (host::net::QueryItem{"appKey", appKey}));
        EXPECT_EQ(items[2].first, "nonce");
        // The nonce is 32 alphanumeric characters.
        EXPECT_EQ(items[2].second.size(), 32u);
        EXPECT_TRUE(std::all_of(items[2].second.begin(), items[2].second.end(), [](unsigned char ch) { return std::isalnum(ch); }));
        // The expected value is exact, so the environment clock must be fixed here.
        EXPECT_EQ(items[3], (host::net::QueryItem{"timestamp", "1672531200000"}));
        // The signed content joins appKey, nonce, serial number and timestamp with no separators,
        // an order that differs from the query order.
        const std::string content = std::string(appKey) + items[2].second + "TV-0042" + "1672531200000";
        EXPECT_EQ(items[4].second, GetTarvoOSSAuthApi::hmacSHA256WithSecret(GetTarvoOSSAuthApi::AppSecret(), content));
        // The signature travels escaped.
        auto raw = url.query().substr(url.query().find("sign=") + 5);
        EXPECT_EQ(raw.find_first_of("+/="), std::string::npos) << raw;
        // With the clock fixed, two URLs can differ only through the random nonce and the
        // signature computed over it.
        EXPECT_NE(GetTarvoOSSAuthApi::initWithSerialNo("TV-0042")->requestUrl(), api->requestUrl()); // a new nonce each time
    }
    // A serial number that is not a plain token is escaped (a valid one is unchanged).
    auto odd = GetTarvoOSSAuthApi::initWithSerialNo("A&B=C");
    EXPECT_NE(odd->requestUrl().find("serialNo=A%26B%3DC&"), std::string::npos);
    // Every reserved character shown is escaped, "%" included, so "+" becomes %2B rather than
    // staying literal.
    EXPECT_EQ(GetTarvoOSSAuthApi::URLEncodedString("a+b/c=d!*'();:@&$,?%#[]"),
              "a%2Bb%2Fc%3Dd%21%2A%27%28%29%3B%3A%40%26%24%2C%3F%25%23%5B%5D");
}

TEST(OSSUploadManagerHelpersTest, ExpirationUsesTheCalendarYear)
{
    using namespace std::chrono;
    // The first two rows name the same instant, since 10:00 at +0000 equals 18:00 at +0800.
    // Unparseable or empty text yields the epoch, 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        // 31 December 2023 lies in the first week of 2024: a week-based year would put it a year late.
        {"2023-12-31T10:00:00+0000", 1704016800},
        {"2023-12-31T18:00:00+0800", 1704016800},
        {"2024-06-01T00:00:00Z", 1717200000},
        {"tomorrow", 0},
        {"", 0},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(duration_cast<std::chrono::seconds>(OSSUploadManager::expirationDate(text).time_since_epoch()).count(), seconds);
    }
    // dictionaryWithJsonString returns the parsed object, or nullopt for text that is not JSON or
    // for no text at all.
    EXPECT_EQ(OSSUploadManager::dictionaryWithJsonString(R"({"code":200})"), (json{{"code", 200}}));
    EXPECT_EQ(OSSUploadManager::dictionaryWithJsonString("nope"), std::nullopt);
    EXPECT_EQ(OSSUploadManager::dictionaryWithJsonString(std::nullopt), std::nullopt);
}

TEST(OSSClientTest, StringToSignAndAddressing)
{
    // Header names differ in case. The string to sign lowercases the x-oss- headers, sorts them,
    // and leaves out Content-Type, which has its own line.
    host::net::HttpHeaders headers{{"X-OSS-Security-Token", "tok"}, {"x-oss-callback", "cb"}, {"Content-Type", "image/png"}};
    // Lines are method, content MD5, content type, date, the canonical headers, then the resource
    // /bucket/key, joined by newlines with no trailing newline.
    EXPECT_EQ(OSSClient::stringToSign("PUT", "md5", "image/png", "Wed, 01 Mar 2023 00:00:00 GMT", headers, "/b/k/x.png"),
              "PUT\nmd5\nimage/png\nWed, 01 Mar 2023 00:00:00 GMT\nx-oss-callback:cb\nx-oss-security-token:tok\n/b/k/x.png");
    // The documented example of the service's header signature.
    EXPECT_EQ(OSSClient::signature("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV",
                                   "PUT\nODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=\ntext/html\nThu, 17 Nov 2005 18:49:58 GMT\n"
                                   "x-oss-magic:abracadabra\nx-oss-meta-author:foo@bar.com\n/oss-example/nelson"),
              "26NBxoKdsyly4EDv6inkoDft/yA=");

    host::ScopedAppEnvironment env;
    // A hosted endpoint uses virtual-host addressing and escapes the key, so a space becomes %20.
    // A loopback IP endpoint puts the bucket in the path instead, and endpointHost keeps the port.
    OSSClient hosted("https://objects.veltra.example", {"id", "secret", "token"});
    EXPECT_EQ(hosted.objectUrl("bucket", "dir/a b.jpg"), "https://bucket.objects.veltra.example/dir/a%20b.jpg");
    OSSClient loopback("http://127.0.0.1:8080", {"id", "secret", "token"});
    EXPECT_EQ(loopback.objectUrl("bucket", "dir/x.zip"), "http://127.0.0.1:8080/bucket/dir/x.zip");
    EXPECT_EQ(loopback.endpointHost(), "127.0.0.1:8080");
}

} // namespace
