// The device-identity profile server over loopback: the profile it serves, the files it serves and
// refuses, the redirect for each kind of answer a phone posts, and its lifecycle.
#include "app/core/Util.h"
#include "app/identity/HttpServerConfig.h"
#include "app/sharedui/SharedUIClasses.h"
#include "host/crypto/Pkcs7.h"
#include "host/device/ConfigurationProfileService.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/ui/testing/Testing.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using nlohmann::json;

// plistDict wraps the given key and value pairs in a full XML property-list header and one
// top-level dict, so each row below only has to spell out the inner pairs; an empty inner string
// gives a dict with no entries.
std::string plistDict(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n" +
           inner + "</dict>\n</plist>\n";
}

// Each test gets its own app environment and a handset that declines the profile; TearDown stops
// the server so the shared default config is not left listening when the next test starts.
class ProfileServerTest : public ::testing::Test {
protected:
    // env owns the container whose tmp folder holds XMMBConfWeb, the folder the server writes the
    // profile into and serves files from.
    host::ScopedAppEnvironment env;
    // config() returns the same default instance on every call, so the tests and TearDown all act
    // on one server state.
    HttpServerConfig& config() { return HttpServerConfig::defaultHttpServerConfig(); }
    void SetUp() override
    {
        Util::createSettingsStoreIfAbsent();
        // The phone declines the profile: these tests play the phone's part themselves.
        ASSERT_TRUE(host::device::Handset::current().apply(R"({"profileService": {"answer": "decline"}})").ok());
    }
    void TearDown() override { config().stopHttpServer(); }

    // Returns the newest URL the handset was asked to open, or an empty string when none was
    // opened, so a comparison fails cleanly instead of reading from an empty vector.
    std::string lastOpened()
    {
        auto opened = host::device::Handset::current().openedURLs();
        return opened.empty() ? std::string() : opened.back();
    }
    httplib::Result post(const std::string& body)
    {
        // Connects on loopback to whatever port the current server took; the port is chosen at
        // each start, so it is read fresh on every call.
        httplib::Client client("127.0.0.1", config().port());
        // Redirects are not followed, so the 301 status and its Location header reach the test
        // unchanged.
        client.set_follow_location(false);
        // The content type is the one used for a signed answer; the body is whatever each case
        // supplies, signed or not.
        return client.Post("/retrieve.html", body, "application/pkcs7-signature");
    }
};

TEST_F(ProfileServerTest, TheServedProfileNamesThisServer)
{
    // Starting writes uuid.mobileconfig, asks the handset to open its address and arms a pending
    // exchange; every expected address below is built from the port read afterwards.
    ASSERT_TRUE(config().startHttpServerWithConfigName("uuid"));
    EXPECT_TRUE(config().httpServerIsRunning());
    EXPECT_TRUE(config().isExchangePending());
    const auto port = config().port();
    // A port of 0 means no listening socket, and every address built from it below would be
    // meaningless.
    ASSERT_NE(port, 0);
    EXPECT_EQ(lastOpened(), "http://localhost:" + std::to_string(port) + "/uuid.mobileconfig");

    httplib::Client client("127.0.0.1", port);
    auto got = client.Get("/uuid.mobileconfig");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    // parsePlist gives an empty result for a body it cannot parse, hence the ASSERT before any key
    // is read.
    auto profile = host::Bundle::parsePlist(got->body);
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["PayloadContent"]["URL"], "http://127.0.0.1:" + std::to_string(port) + "/retrieve.html");
    EXPECT_EQ((*profile)["PayloadContent"]["DeviceAttributes"], json::array({"UDID", "IMEI", "SERIAL"}));
    EXPECT_EQ((*profile)["PayloadType"], "Profile Service");
    EXPECT_EQ((*profile)["PayloadVersion"], 1);
    EXPECT_EQ((*profile)["PayloadIdentifier"], "127.0.0.1");
    EXPECT_EQ((*profile)["PayloadDisplayName"], "查询设备UDID");
    EXPECT_EQ((*profile)["PayloadDescription"], "本文件仅用来获取设备ID");
    // PayloadUUID is checked only by its shape, exactly 32 lowercase hex digits, so its value may
    // differ from one start to the next.
    EXPECT_TRUE(std::regex_match((*profile)["PayloadUUID"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(std::filesystem::exists(env.env().container().tmp() / "XMMBConfWeb" / "uuid.mobileconfig"));

    // Only files inside the folder: no traversal, no listing, no link out, no other method.
    std::ofstream(env.env().container().tmp() / "secret.txt") << "secret";
    std::error_code ec;
    // The error_code overload keeps a failed link creation from throwing; if the link is missing,
    // the /link.txt row asks for an absent file and must still get 404.
    std::filesystem::create_symlink(env.env().container().tmp() / "secret.txt",
                                    env.env().container().tmp() / "XMMBConfWeb" / "link.txt", ec);
    // Each path either climbs out of the folder (literally or percent-encoded), asks for the
    // folder itself, follows a link to a file outside it, or names an absent file; every one must
    // get 404 with no trace of the secret text in the body.
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/", "/link.txt", "/missing.mobileconfig",
                             "/XMMBConfWeb/../../secret.txt"}) {
        SCOPED_TRACE(path);
        auto refused = client.Get(path);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 404);
        EXPECT_EQ(refused->body.find("secret"), std::string::npos);
    }
}

TEST_F(ProfileServerTest, RedirectForEachKindOfAnswer)
{
    ASSERT_TRUE(config().startHttpServerWithConfigName("uuid"));
    // The UDID pair starts most bodies, but the redirect never carries it: only the serial and the
    // IMEI reach the Location.
    const std::string udid = "<key>UDID</key>\n<string>00008030-001A2D3E0C81802E</string>\n";
    struct Row {
        const char* name;
        std::string body;
        const char* location;
    };
    const Row rows[] = {
        {"spaced IMEI", plistDict(udid + "<key>IMEI</key><string>35 678910 451234 5</string>"
                                         "<key>SERIAL</key><string>F2LZK3MVN72J</string>"),
         "mireldaVeltra://serial:F2LZK3MVN72Jimei:356789104512345"},
        {"no IMEI (no cellular radio)", plistDict(udid + "<key>SERIAL</key><string>DMPXK1ABKD6L</string>"),
         "mireldaVeltra://serial:DMPXK1ABKD6Limei:"},
        {"fewer strings than keys", plistDict("<key>SERIAL</key><string>F2LZK3MVN72J</string><key>IMEI</key>"),
         "mireldaVeltra://serial:F2LZK3MVN72Jimei:"},
        {"a non-string value between the keys shifts nothing",
         plistDict("<key>VERSION</key><integer>17</integer><key>IMEI</key><string>356789104512345</string>"
                   "<key>SERIAL</key><string>F2LZK3MVN72J</string>"),
         "mireldaVeltra://serial:F2LZK3MVN72Jimei:356789104512345"},
        {"no dict", "<plist version=\"1.0\"><array/></plist>", "mireldaVeltra://serial:imei:"},
        {"empty body", "", "mireldaVeltra://serial:imei:"},
        {"a header line hidden in a value",
         plistDict("<key>SERIAL</key><string>F2LZK\r\nSet-Cookie: a=b</string><key>IMEI</key><string>356789104512345</string>"),
         "mireldaVeltra://serial:imei:356789104512345"},
        {"an address part hidden in the serial",
         plistDict("<key>SERIAL</key><string>F2LZimei:1</string><key>IMEI</key><string>356789104512345</string>"),
         "mireldaVeltra://serial:imei:356789104512345"},
        {"an entity is not expanded",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"F2LZK3MVN72J\">]><dict><key>SERIAL</key><string>&e;</string></dict>",
         "mireldaVeltra://serial:imei:"},
    };
    // Worked cases: the IMEI "35 678910 451234 5" loses its spaces and becomes 356789104512345; a
    // serial containing CR LF or "imei:" is dropped whole while the IMEI in the same body still
    // goes through; &e; stays unexpanded, so the serial slot stays empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto answered = post(row.body);
        ASSERT_TRUE(answered);
        // Every answer gets 301 with an empty body, even an empty or unparsable post; only the
        // Location differs between rows.
        EXPECT_EQ(answered->status, 301);
        EXPECT_EQ(answered->get_header_value("Location"), row.location);
        EXPECT_TRUE(answered->body.empty());
    }

    // What a phone posts: the property list inside a PKCS#7 signature (binary bytes around it).
    host::device::ProfileServiceIdentity identity{"00008030-001A2D3E0C81802E", "356789104512345", "F2LZK3MVN72J"};
    // attributesPlist builds the property list for the three listed attributes, and signPkcs7
    // wraps it, so the server has to find the plist inside binary signature bytes.
    auto signedBody = host::crypto::signPkcs7(
        host::device::ConfigurationProfileService::attributesPlist({"UDID", "IMEI", "SERIAL"}, identity));
    ASSERT_TRUE(signedBody.ok());
    // The body is built from the byte range, so zero bytes inside the signature are kept; building
    // it from a C string would cut it at the first one.
    auto answered = post(std::string(signedBody->begin(), signedBody->end()));
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->get_header_value("Location"), "mireldaVeltra://serial:F2LZK3MVN72Jimei:356789104512345");

    // A body above 1 MiB is refused unread.
    auto large = post(std::string(1024 * 1024 + 1, 'a'));
    // The body is 1024 × 1024 + 1 = 1,048,577 bytes, one over the limit, and the server answers
    // 413 without parsing it.
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
}

TEST_F(ProfileServerTest, EachStartReplacesTheServerAndStopEndsIt)
{
    ASSERT_TRUE(config().startHttpServerWithConfigName("uuid"));
    const auto first = config().port();
    // takePendingExchange returns true once after a start and clears the flag, so the second call
    // returns false until the server is started again.
    EXPECT_TRUE(config().takePendingExchange());
    EXPECT_FALSE(config().takePendingExchange()) << "only the first address after a start";
    // The second start replaces the first server; the system may hand out the same port again,
    // which is why the old-port check only runs when the two ports differ.
    ASSERT_TRUE(config().startHttpServerWithConfigName("uuid"));
    const auto second = config().port();
    EXPECT_TRUE(config().isExchangePending()) << "each start arms it again";
    httplib::Client gone("127.0.0.1", first);
    // A one-second connect timeout keeps the refused connection from holding up the test.
    gone.set_connection_timeout(1);
    if (first != second) {
        EXPECT_FALSE(gone.Get("/uuid.mobileconfig"));
    }
    // Each start rewrites the profile on disk, so its answer URL must carry the second port, not
    // the first.
    auto profile = host::Bundle::readPlist(env.env().container().tmp() / "XMMBConfWeb" / "uuid.mobileconfig");
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["PayloadContent"]["URL"], "http://127.0.0.1:" + std::to_string(second) + "/retrieve.html");

    // After stop, the running flag is false and the last port refuses connections, so the Post
    // returns an empty Result.
    config().stopHttpServer();
    EXPECT_FALSE(config().httpServerIsRunning());
    httplib::Client stopped("127.0.0.1", second);
    stopped.set_connection_timeout(1);
    EXPECT_FALSE(stopped.Post("/retrieve.html", "x", "text/plain"));
}

TEST_F(ProfileServerTest, AProfileThatCannotBeWrittenOpensNothing)
{
    // The failed start reports through the HUD, whose state is read at the end through hudState.
    registerSharedUIClasses();
    const auto folder = env.env().container().tmp() / "XMMBConfWeb";
    // The profile's name is taken by a folder: the file cannot be written.
    std::filesystem::create_directories(folder / "uuid.mobileconfig");
    // Counting the opened URLs first lets the test show that the failed start opened none,
    // whatever was opened before it.
    const auto opened = host::device::Handset::current().openedURLs().size();
    // A directory sitting at the profile's path makes the write fail, so the start returns false,
    // opens nothing and arms no exchange.
    EXPECT_FALSE(config().startHttpServerWithConfigName("uuid"));
    EXPECT_EQ(host::device::Handset::current().openedURLs().size(), opened);
    EXPECT_FALSE(config().isExchangePending());
    EXPECT_EQ(host::ui::testing::hudState().status, "请联系客服");
}

} // namespace
