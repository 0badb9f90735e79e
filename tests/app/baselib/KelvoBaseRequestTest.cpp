// The base library's request: JSON out and in over loopback, without the business's headers.
#include "app/baselib/KelvoBaseRequest.h"
#include "host/foundation/AppEnvironment.h"
#include "host/net/HttpServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using nlohmann::json;

namespace {

// Supplies only the URL and the JSON body; the base request posts it and parses the reply.
class EchoRequest : public KelvoBaseRequest {
public:
    std::string url;
    json arguments;
    std::string requestUrl() override { return url; }
    std::optional<json> requestArgument() override { return arguments; }
};

class KelvoBaseRequestTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    host::net::HttpServer server{host::net::HttpServerEngine::General};
    host::net::HttpServerRequest received;
    // A test may change this before sending to control what the route answers; the default is a
    // JSON object with code 200.
    std::string replyBody = R"({"code":200,"data":{"echo":true}})";

    void SetUp() override
    {
        server.route("POST", "/echo", [this](const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) {
            received = request;
            response.setContent(replyBody, "application/json");
        });
        // Port 0 lets the server pick a free port, which server.url() reports when each request is
        // built.
        ASSERT_TRUE(server.start("127.0.0.1", 0).ok());
    }

    std::shared_ptr<EchoRequest> send(bool& succeeded, bool& done)
    {
        auto request = std::make_shared<EchoRequest>();
        request->url = server.url() + "/echo";
        request->arguments = {{"imei", "356789104512345"}, {"items", {1, 2}}};
        // The callbacks write the caller's flags by reference, so those flags must outlive the
        // loop below; success sets both, failure sets only done.
        request->startWithCallbacks([&](BaseRequest&) { succeeded = done = true; }, [&](BaseRequest&) { done = true; });
        // Pumps the environment's loop until either callback has set done.
        EXPECT_TRUE(env.runUntil([&] { return done; }));
        return request;
    }
};

TEST_F(KelvoBaseRequestTest, PostsJsonAndReadsJsonWithoutTheBusinessHeaders)
{
    bool succeeded = false, done = false;
    auto request = send(succeeded, done);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(json::parse(received.body), request->arguments);
    EXPECT_NE(received.headers.get("Content-Type").value_or("").find("application/json"), std::string::npos);
    // None of these header names may appear on the request the server received.
    for (const char* business : {"app-id", "version", "osVersion", "timestamp", "inspection-trace-id", "nuvra"})
        EXPECT_FALSE(received.headers.get(business)) << business;
    EXPECT_EQ(request->responseJSONObject()["data"]["echo"], true);
}

TEST_F(KelvoBaseRequestTest, AReplyThatIsNotJsonFails)
{
    // The route still labels this body as JSON, so the failure comes from parsing the body and is
    // reported as kRequestErrorNotJson.
    replyBody = "<html>gateway</html>";
    bool succeeded = false, done = false;
    auto request = send(succeeded, done);
    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, kRequestErrorNotJson);
}

} // namespace
