/*
 * Tests for VeltraServerConfig, which resolves the server state and builds each service base URL,
 * and for VeltraBaseApi's headers, timestamp and TLS setup. BundleCopy lays out a throwaway
 * resources directory with an optional app_config.plist, and ScopedAppEnvironment points the app
 * at it. The state comes from the stored engineering index first and the plist's server_state
 * second. The tests act on the process-wide sharedInstance yet expect a fresh answer under each
 * new ScopedAppEnvironment, because a resolved state is otherwise kept.
 */
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraBaseApi.h"
#include "app/request/VeltraServerConfig.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/net/HttpClient.h"
#include "tests/app/SeamFakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A copy of the bundle whose app_config.plist the test writes (nothing: no such file).
class BundleCopy {
public:
    // The directory name joins the process id and a per-instance counter, so concurrent test
    // processes and consecutive copies do not collide.
    explicit BundleCopy(const std::optional<json>& appConfig)
    {
        m_dir = fs::temp_directory_path() / ("bundle-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
        fs::create_directories(m_dir);
        // Only these two plists come from the real resources. app_config.plist is written only
        // when a config is given, so nullopt means the file is absent.
        for (const char* name : {"Info.plist", "AppSettings.plist"})
            fs::copy_file(fs::path(INSPECTION_RESOURCES_DIR) / name, m_dir / name);
        if (appConfig)
            writeConfig(*appConfig);
    }
    // The whole directory goes when the copy leaves scope, before the next loop iteration makes
    // another.
    ~BundleCopy() { fs::remove_all(m_dir); }
    // In a void member a failed ASSERT_TRUE records the failure and returns from this function
    // only.
    void writeConfig(const json& config) { ASSERT_TRUE(host::Bundle::writePlist(m_dir / "app_config.plist", config)); }
    const fs::path& dir() const { return m_dir; }

private:
    static inline int s_count = 0;
    fs::path m_dir;
};

// Only the resources directory is overridden; every other option keeps its default.
host::ScopedAppEnvironment::Options optionsFor(const BundleCopy& bundle)
{
    host::ScopedAppEnvironment::Options options;
    options.resourcesDir = bundle.dir();
    return options;
}

// Host per key; the rows in BaseUrlsByState show which key each state and scheme draws on.
json hostsTable()
{
    return {{"ProductionGateway", "gw.prod.test"}, {"UatGateway", "gw.uat.test"}, {"DevelopmentGateway", "gw.dev.test"},
            {"LegacyService", "192.0.2.7"}, {"SecondProductionGateway", "gw2.prod.test"},
            {"CoverageQuery", "cq.test"}, {"PhotoBox", "192.168.9.9"}, {"ObjectStorageEndpoint", "oss.test"}};
}

TEST(VeltraServerConfigTest, StateComesFromTheStoredChoiceThenTheConfigurationList)
{
    struct Case {
        const char* name;
        std::optional<json> config;
        std::int64_t storedIndex;
        VeltraServerState expected;
    };
    // No plist at all resolves to Production, while a plist without server_state gives Unresolved.
    // A stored index overrides the plist: 2 gives Uat, 3 gives Development. A storedIndex of 0 is
    // never written, because it is used as a flag.
    const Case cases[] = {
        {"no list, nothing stored: production", std::nullopt, 0, VeltraServerState::Production},
        {"list says 2", json{{"server_state", 2}}, 0, VeltraServerState::Uat},
        {"list without the key", json{{"archive_date", "x"}}, 0, VeltraServerState::Unresolved},
        {"stored 2 beats the list's 1", json{{"server_state", 1}}, 2, VeltraServerState::Uat},
        {"stored 3", json{{"server_state", 1}}, 3, VeltraServerState::Development},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BundleCopy bundle(c.config);
        host::ScopedAppEnvironment env(optionsFor(bundle));
        Util::createSettingsStoreIfAbsent();
        // The index is written with the enSave variant, and a later test reads it back with
        // deIntValueForKey.
        if (c.storedIndex)
            Util::enSaveForKeyWithIntValue(kLocalServerIndexKey, c.storedIndex);
        EXPECT_EQ(VeltraServerConfig::sharedInstance().serverState(), c.expected);
    }
}

TEST(VeltraServerConfigTest, AnUnresolvedStateIsLookedUpAgainAndHasNoOlderServiceUrl)
{
    auto config = json{{"ServerHosts", hostsTable()}};
    BundleCopy bundle(config);
    host::ScopedAppEnvironment env(optionsFor(bundle));
    // With hosts but no server_state, the OPT URL falls back to the development gateway over http,
    // and neither older service URL exists.
    EXPECT_EQ(VeltraServerConfig::sharedInstance().serverState(), VeltraServerState::Unresolved);
    EXPECT_EQ(VeltraBaseApi::getOPTBaseRequestURL(), "http://gw.dev.test/opt-app-service/");
    EXPECT_EQ(VeltraBaseApi::getBaseRequestUrl(), std::nullopt);
    EXPECT_EQ(VeltraBaseApi::getOtherBaseRequestUrl(), std::nullopt);

    // Rewriting the plist makes the next call resolve again, because Unresolved is not kept.
    config["server_state"] = 2;
    bundle.writeConfig(config);
    EXPECT_EQ(VeltraServerConfig::sharedInstance().serverState(), VeltraServerState::Uat);
    // Once resolved, the state is kept for the process.
    config["server_state"] = 3;
    bundle.writeConfig(config);
    EXPECT_EQ(VeltraServerConfig::sharedInstance().serverState(), VeltraServerState::Uat);
}

TEST(VeltraServerConfigTest, BaseUrlsByState)
{
    struct Row {
        VeltraServerState state;
        bool https;
        const char* opt;
        std::optional<std::string> base;
        std::optional<std::string> other;
        const char* query;
        const char* photoBox;
        const char* tarvo;
    };
    // Production over https sends all three main URLs to the production gateway. Production over
    // http sends base to LegacyService on port 8080 and other to the second production gateway
    // over https. In every row, query and Tarvo stay on http, and the photo box uses 9090 only in
    // Production, 8089 otherwise. Development borrows the UAT hosts for query and Tarvo.
    // Out-of-range state 7 behaves like Development but has no base or other URL.
    const Row rows[] = {
        {VeltraServerState::Production, true, "https://gw.prod.test/opt-app-service/", "https://gw.prod.test/opt-app-service/",
         "https://gw.prod.test/opt-app-service/", "http://gw.prod.test/opt-query/", "http://192.168.9.9:9090/", "http://gw.prod.test/"},
        {VeltraServerState::Production, false, "http://gw.prod.test/opt-app-service/", "http://192.0.2.7:8080/servicefactory/",
         "https://gw2.prod.test/app-ondoor/", "http://gw.prod.test/opt-query/", "http://192.168.9.9:9090/", "http://gw.prod.test/"},
        {VeltraServerState::Uat, true, "https://gw.uat.test/opt-app-service/", "https://gw.uat.test/opt-app-service/",
         "https://gw.uat.test/opt-app-service/", "http://gw.uat.test/opt-query/", "http://192.168.9.9:8089/", "http://gw.uat.test/"},
        {VeltraServerState::Development, true, "http://gw.dev.test/opt-app-service/", "http://gw.dev.test/opt-app-service/",
         "http://gw.dev.test/opt-app-service/", "http://gw.uat.test/opt-query/", "http://192.168.9.9:8089/", "http://gw.uat.test/"},
        {static_cast<VeltraServerState>(7), true, "http://gw.dev.test/opt-app-service/", std::nullopt, std::nullopt,
         "http://gw.uat.test/opt-query/", "http://192.168.9.9:8089/", "http://gw.uat.test/"},
    };
    BundleCopy bundle(json{{"server_state", 1}, {"ServerHosts", hostsTable()}});
    host::ScopedAppEnvironment env(optionsFor(bundle));
    auto& config = VeltraServerConfig::sharedInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.state)) + (row.https ? " https" : " http"));
        config.setServerState(row.state);
        config.setUseHttps(row.https);
        EXPECT_EQ(VeltraBaseApi::getOPTBaseRequestURL(), row.opt);
        EXPECT_EQ(VeltraBaseApi::getBaseRequestUrl(), row.base);
        EXPECT_EQ(VeltraBaseApi::getOtherBaseRequestUrl(), row.other);
        EXPECT_EQ(VeltraBaseApi::getIphoneDataRequestUrl(), row.query);
        EXPECT_EQ(VeltraBaseApi::getPhotoBoxUrl(), row.photoBox);
        EXPECT_EQ(VeltraBaseApi::getTarvoModuleBaseUrl(), row.tarvo);
        // The coverage-query base is the same for every state and scheme.
        EXPECT_EQ(VeltraBaseApi::getSrvBaseRequestUrl(), "http://cq.test/APICall2?key=");
        // productionGatewayURL(true) ignores the current state and scheme.
        EXPECT_EQ(config.productionGatewayURL(true), "https://gw.prod.test/opt-app-service/");
    }

    // The single-server setting keeps every service path and replaces scheme, host and port.
    ASSERT_TRUE(config.setServerURLOverride("http://127.0.0.1:4567/"));
    config.setServerState(VeltraServerState::Production);
    config.setUseHttps(false);
    EXPECT_EQ(VeltraBaseApi::getOPTBaseRequestURL(), "http://127.0.0.1:4567/opt-app-service/");
    EXPECT_EQ(VeltraBaseApi::getBaseRequestUrl(), "http://127.0.0.1:4567/servicefactory/");
    EXPECT_EQ(VeltraBaseApi::getIphoneDataRequestUrl(), "http://127.0.0.1:4567/opt-query/");
    EXPECT_EQ(VeltraBaseApi::getTarvoModuleBaseUrl(), "http://127.0.0.1:4567/");
    EXPECT_EQ(config.productionGatewayURL(true), "http://127.0.0.1:4567/opt-app-service/");
    EXPECT_EQ(config.objectStorageEndpointURL(), "http://127.0.0.1:4567");
    // Non-http schemes and unparsable text are refused and leave the previous override in place.
    EXPECT_FALSE(config.setServerURLOverride("ftp://127.0.0.1/"));
    EXPECT_FALSE(config.setServerURLOverride("not a url"));
    EXPECT_EQ(config.serverURLOverride(), "http://127.0.0.1:4567");
    // Passing nullopt clears the override, and object storage returns to its table host over
    // https. An explicit argument takes priority.
    EXPECT_TRUE(config.setServerURLOverride(std::nullopt));
    EXPECT_EQ(config.objectStorageEndpointURL(), "https://oss.test");
    EXPECT_EQ(config.objectStorageEndpointURL("http://other:81"), "http://other:81");
}

TEST(VeltraServerConfigTest, TheEnvironmentVariablePointsEveryHostAtOneServer)
{
    host::ScopedAppEnvironment env;
    ::setenv(kServerURLEnvironmentVariable.data(), "http://127.0.0.1:9", 1);
    // The variable is read when the config is built, so unsetting it afterwards does not clear the
    // override. A config built without it has none.
    VeltraServerConfig config;
    ::unsetenv(kServerURLEnvironmentVariable.data());
    EXPECT_EQ(config.serverURLOverride(), "http://127.0.0.1:9");
    VeltraServerConfig plain;
    EXPECT_EQ(plain.serverURLOverride(), std::nullopt);
}

TEST(VeltraServerConfigTest, AppIdAndEngineeringChoice)
{
    host::ScopedAppEnvironment env;
    Util::createSettingsStoreIfAbsent();
    auto& config = VeltraServerConfig::sharedInstance();
    // With no stored value, the app id defaults to "201000".
    EXPECT_EQ(config.appID(), "201000");
    // setAppID also stores engineering index 3 for Development and switches the state, and
    // VeltraBaseApi::appid follows the config.
    config.setAppID("301234", VeltraServerState::Development);
    EXPECT_EQ(config.appID(), "301234");
    EXPECT_EQ(Util::deIntValueForKey(kLocalServerIndexKey), 3);
    EXPECT_EQ(config.serverState(), VeltraServerState::Development);
    EXPECT_EQ(VeltraBaseApi::appid(), "301234");
}

TEST(VeltraServerConfigTest, CoverageSourceIdNeedsExactlyOneSource)
{
    host::ScopedAppEnvironment env;
    // An id comes back only when source has exactly one element; two, none or a missing key give
    // an empty string.
    const std::pair<json, const char*> cases[] = {
        {json::array({"77"}), "77"},
        {json::array({"77", "78"}), ""},
        {json::array(), ""},
        {nullptr, ""},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source.dump());
        json params = {{"isQRCode", {"1"}}};
        if (!source.is_null())
            params["source"] = source;
        // Each case replaces the shared DataManager's version info, so no source value carries
        // over.
        DataManager::sharedInstance().setVersionInfo(json{{"channelParameters", params}});
        EXPECT_EQ(VeltraServerConfig::sharedInstance().coverage_sourceId(), expected);
    }
}

// Members initialise in declaration order, so the environment and the settings store exist before
// the api is constructed.
class HeaderTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    bool storeCreated = Util::createSettingsStoreIfAbsent();
    VeltraBaseApi api;
};

TEST_F(HeaderTest, CommonHeadersCarryTraceIdAndFingerprintOnlyOnceStored)
{
    std::vector<std::pair<std::string, std::string>> fingerprintCalls;
    // The fake fingerprint answers with a nuvra field, and its calls are recorded to check how
    // often it is asked and with which URL.
    testsupport::FakeFingerprint::install()->answer = [&](const std::string& ua, const std::string& url) {
        fingerprintCalls.emplace_back(ua, url);
        return json{{"nuvra", "fp-" + ua}};
    };
    // 1700000000600 ms is 1700000000.6 s, which rounds to the "1700000001" expected below.
    env.clock().setWallTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000600)));

    auto headers = api.requestHeaderFieldValueDictionary();
    EXPECT_EQ(headers.at("version"), host::Bundle::main().shortVersion());
    EXPECT_EQ(headers.at("osVersion"), Util::getOsVersion());
    EXPECT_EQ(headers.at("os"), "iOS");
    EXPECT_EQ(headers.at("app-id"), "201000");
    EXPECT_EQ(headers.at("timestamp"), "1700000001"); // to the nearest second
    // Without a stored trace id and user agent, neither header is sent and the fingerprint is
    // never asked.
    EXPECT_EQ(headers.count("inspection-trace-id"), 0u);
    EXPECT_EQ(headers.count("nuvra"), 0u);
    EXPECT_TRUE(fingerprintCalls.empty());

    Util::enSaveForKeyWithStringValue(kTraceIdKey, "T-42");
    Util::saveForKeyWithStringValue(kUserAgentKey, ""); // an empty user agent still counts
    // The trace id is stored with enSave and the user agent with plain save; both are read back
    // here.
    headers = api.requestHeaderFieldValueDictionary();
    EXPECT_EQ(headers.at("inspection-trace-id"), "T-42");
    EXPECT_EQ(headers.at("nuvra"), "fp-");
    ASSERT_EQ(fingerprintCalls.size(), 1u);
    // The fingerprint is computed against this api's own request URL.
    EXPECT_EQ(fingerprintCalls[0].second, api.requestUrl());
    // Five common headers plus the trace id and nuvra make seven.
    EXPECT_EQ(headers.size(), 7u);
}

TEST_F(HeaderTest, TheHttpsSwitchInstallsTheStandardCertificatePolicy)
{
    // Starting from the loose policy lets the later check show that constructing an api with https
    // enabled installed the standard one.
    host::net::HttpClient::shared().setTlsPolicy(host::net::TlsPolicy::acceptingAnyCertificate());
    VeltraServerConfig::sharedInstance().setHttpsEnabled(false);
    // With https off, construction leaves whatever policy is installed.
    VeltraBaseApi loose;
    EXPECT_EQ(host::net::HttpClient::shared().tlsPolicy(), host::net::TlsPolicy::acceptingAnyCertificate());
    VeltraServerConfig::sharedInstance().setHttpsEnabled(true);
    VeltraBaseApi strict;
    EXPECT_EQ(host::net::HttpClient::shared().tlsPolicy(), host::net::TlsPolicy::standard());
}

TEST(VeltraBaseApiTest, TimestampAndCorrection)
{
    host::ScopedAppEnvironment env;
    env.clock().setWallTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000400)));
    VeltraBaseApi api;
    EXPECT_EQ(VeltraBaseApi::timestamp(), "1700000000");
    // The corrected time is wall time in fractional seconds plus the diff: 1700000000.4 + (-0.4) =
    // 1700000000.0, whereas the timestamp string truncates .4 away.
    EXPECT_DOUBLE_EQ(api.correctTimeStamp(), 1700000000.4);
    api.setDiffTime(-0.4);
    EXPECT_DOUBLE_EQ(api.correctTimeStamp(), 1700000000.0);
}

} // namespace
