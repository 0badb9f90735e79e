// The phone's side of a profile-service exchange against a server on loopback: what it fetches, what
// it posts (a signed property list of the attributes it has) and which redirect it reads back.
#include "host/device/ConfigurationProfileService.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/net/HttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace {

using host::device::ConfigurationProfileService;
using nlohmann::json;

// Each test gets a fresh app environment and a loopback HTTP server on a free port. The server
// hands out profile as an XML property list and records each POST body in posted; the route
// handlers and the tests read and write both only under mutex.
class ConfigurationProfileServiceTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    host::net::HttpServer server{host::net::HttpServerEngine::General};
    std::mutex mutex;
    std::string posted;
    json profile;

    void SetUp() override
    {
        server.route("GET", "/p\\.mobileconfig", [this](const auto&, auto& response) {
            std::lock_guard lock(mutex);
            response.setContent(host::Bundle::toXmlPlist(profile), "application/x-apple-aspen-config");
        });
        server.route("POST", "/retrieve\\.html", [this](const auto& request, auto& response) {
            std::lock_guard lock(mutex);
            posted = request.body;
            // The answer is a 301 redirect, and its Location is what exchange is expected to
            // return, rather than a page body.
            response.status = 301;
            response.headers.set("Location", "mireldaVeltra://serial:Aimei:B");
        });
        // Port 0 lets the system choose a free port; the answer URL is built from the port
        // actually bound, so the profile can only be set after start.
        auto port = server.start("127.0.0.1", 0);
        ASSERT_TRUE(port.ok());
        setProfile("Profile Service", "http://127.0.0.1:" + std::to_string(*port) + "/retrieve.html");
    }
    void setProfile(const std::string& type, const std::string& url)
    {
        std::lock_guard lock(mutex);
        // The profile asks for three attributes, and its answer URL is where exchange posts them.
        profile = {{"PayloadType", type},
                   {"PayloadContent", {{"URL", url}, {"DeviceAttributes", {"UDID", "IMEI", "SERIAL"}}}}};
    }
    // The profile is fetched through localhost, while its answer URL names 127.0.0.1.
    std::string profileUrl() const { return "http://localhost:" + std::to_string(server.port()) + "/p.mobileconfig"; }
};

TEST_F(ConfigurationProfileServiceTest, ProfileAddresses)
{
    const std::pair<const char*, bool> rows[] = {
        {"http://localhost:8080/uuid.mobileconfig", true},     {"http://127.0.0.1:1/a/b.mobileconfig?x=1", true},
        {"http://127.0.0.1/uuid.mobileconfig", true},          {"https://127.0.0.1:8080/uuid.mobileconfig", false},
        {"http://192.168.1.5:8080/uuid.mobileconfig", false},  {"http://localhost:8080/uuid.plist", false},
        {"http://localhost:99999/uuid.mobileconfig", false},   {"http://localhost.example:80/u.mobileconfig", false},
        {"mireldaVeltra://serial:imei:", false},
    };
    for (const auto& [url, profileAddress] : rows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ConfigurationProfileService::isProfileAddress(url), profileAddress);
    }
    // The 15 IMEI digits are split into groups of 2, 6, 6 and 1.
    EXPECT_EQ(ConfigurationProfileService::spacedImei("356789104512345"), "35 678910 451234 5");
}

TEST_F(ConfigurationProfileServiceTest, PostsTheSignedAttributesAndReadsTheRedirect)
{
    // The attributes are given in order: UDID, IMEI and serial.
    auto location = ConfigurationProfileService::exchange(profileUrl(), {"UDID-1", "356789104512345", "F2LZK3MVN72J"});
    ASSERT_TRUE(location.ok()) << location.error().reason;
    EXPECT_EQ(*location, "mireldaVeltra://serial:Aimei:B");
    std::lock_guard lock(mutex);
    // Signed: binary bytes around the property list, which is there whole.
    const auto start = posted.find("<?xml");
    ASSERT_NE(start, std::string::npos);
    EXPECT_GT(start, 0u);
    const auto end = posted.find("</plist>");
    ASSERT_NE(end, std::string::npos);
    // The plist is cut from its XML declaration through the 8 characters of the closing tag; a
    // start above 0 shows that signature bytes come before it.
    auto answer = host::Bundle::parsePlist(posted.substr(start, end + 8 - start));
    ASSERT_TRUE(answer);
    // The IMEI is posted in its spaced form, not as it was given.
    EXPECT_EQ((*answer)["IMEI"], "35 678910 451234 5");
    EXPECT_EQ((*answer)["SERIAL"], "F2LZK3MVN72J");
    EXPECT_EQ((*answer)["UDID"], "UDID-1");
}

TEST_F(ConfigurationProfileServiceTest, WhatThePhoneRefuses)
{
    // A phone without an IMEI leaves it out.
    auto location = ConfigurationProfileService::exchange(profileUrl(), {"UDID-1", std::nullopt, "DMPXK1ABKD6L"});
    ASSERT_TRUE(location.ok());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(posted.find("<key>IMEI</key>"), std::string::npos);
    }
    // A payload type other than Profile Service makes the exchange fail.
    setProfile("Configuration", "http://127.0.0.1:" + std::to_string(server.port()) + "/retrieve.html");
    EXPECT_FALSE(ConfigurationProfileService::exchange(profileUrl(), {}).ok());
    // An answer address off this phone is never contacted.
    setProfile("Profile Service", "http://192.168.1.5:" + std::to_string(server.port()) + "/retrieve.html");
    EXPECT_FALSE(ConfigurationProfileService::exchange(profileUrl(), {}).ok());
    // A profile path the server has no route for fails as well.
    EXPECT_FALSE(ConfigurationProfileService::exchange("http://localhost:" + std::to_string(server.port()) + "/none.mobileconfig", {}).ok());
}

} // namespace
