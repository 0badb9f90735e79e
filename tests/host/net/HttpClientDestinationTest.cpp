// Where the HTTP client may connect: loopback and this machine's own addresses, nothing else. The
// refusal is shown with a policy that refuses loopback itself, so that no test ever needs a
// connection off this machine to see it.
#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServer.h"
#include "host/net/NetworkInterfaces.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace host::net;
using host::Seconds;

namespace {

class HttpClientDestinationTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    testsupport::LogCapture log;
    HttpServer server{HttpServerEngine::General};
    std::atomic<int> served{0};

    void SetUp() override
    {
        server.route("GET", "/id", [this](const HttpServerRequest&, HttpServerResponse& res) {
            ++served;
            res.setContent("7", "text/plain");
        });
        ASSERT_TRUE(server.start("127.0.0.1", 0).ok());
    }
    void TearDown() override { server.stop(); }

    HttpResponse fetch(HttpClient& client, const std::string& url)
    {
        std::optional<HttpResponse> out;
        client.send(HttpRequest("GET", url), [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(env.runUntil([&] { return out.has_value(); }, Seconds(10)));
        return out.value_or(HttpResponse{});
    }
};

TEST_F(HttpClientDestinationTest, ARefusedAddressGetsNoSocketAndALogLine)
{
    std::vector<std::string> asked;
    HttpClient::Configuration configuration;
    configuration.permitsDestination = [&](const std::string& address) {
        asked.push_back(address);
        return address != "127.0.0.1";
    };
    auto refusing = std::make_unique<HttpClient>(configuration);
    auto reply = fetch(*refusing, server.url() + "/id");
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, NetErrorCode::CannotConnectToHost);
    EXPECT_EQ(reply.statusCode, 0);
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(served.load(), 0);
    EXPECT_TRUE(log.contains("refused a connection to 127.0.0.1: neither loopback nor an address of this machine"));
    refusing.reset();

    // The default lets loopback through.
    auto plain = std::make_unique<HttpClient>();
    reply = fetch(*plain, server.url() + "/id");
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.body, "7");
    EXPECT_EQ(served.load(), 1);
}

TEST_F(HttpClientDestinationTest, AMappedAddressIsServedOnLoopbackWithItsOwnHostField)
{
    // The simulated phone's own address (a documentation address no machine holds) and port.
    std::string host;
    server.route("GET", "/own", [&](const HttpServerRequest& req, HttpServerResponse& res) {
        host = req.header("Host");
        res.setContent("own", "text/plain");
    });
    std::vector<std::string> asked;
    HttpClient::Configuration configuration;
    configuration.permitsDestination = [&](const std::string& address) {
        asked.push_back(address);
        return address == "127.0.0.1";
    };
    HttpClient client(configuration);
    client.mapAddress("192.0.2.77", 10125, "127.0.0.1", server.port());
    auto reply = fetch(client, "http://192.0.2.77:10125/own");
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.body, "own");
    EXPECT_EQ(host, "192.0.2.77:10125");
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});

    // Another port of that address, and the address once unmapped, are not this machine's.
    for (const char* url : {"http://192.0.2.77:10126/own", "http://192.0.2.77:10125/own"}) {
        SCOPED_TRACE(url);
        if (std::string(url).find("10125") != std::string::npos)
            client.unmapAddress("192.0.2.77", 10125);
        asked.clear();
        reply = fetch(client, url);
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, NetErrorCode::CannotConnectToHost);
        EXPECT_EQ(asked, std::vector<std::string>{"192.0.2.77"});
    }
}

TEST(ThisMachinesAddressTest, LoopbackAndTheInterfacesAddressesOnly)
{
    struct Case {
        std::string address;
        bool permitted;
    };
    std::vector<Case> cases{{"127.0.0.1", true},   {"127.9.9.9", true}, {"::1", true},         {"::ffff:127.0.0.1", true},
                            {"192.0.2.77", false}, {"0.0.0.0", false},  {"2001:db8::1", false}, {"gateway.example", false},
                            {"", false}};
    // The documentation addresses above are held by no machine; a real interface's own address is.
    for (const auto& entry : localInterfaceAddresses())
        if (!entry.loopback)
            cases.push_back({entry.address, true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isThisMachinesAddress(c.address), c.permitted);
    }
}

} // namespace
