// A station drives the touch-screen item on the running application: the station simulator, run as the
// separate program it is, starts the item over the station link, and this test is the station's robot
// finger, touching the phone at the points the grid announced. The station then asks for the cells
// left, takes the grid's picture from the file server and gives its verdict.

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/main/AppDelegate.h"
#include "app/main/ApplicationClasses.h"
#include "app/main/ApplicationSeams.h"
#include "app/manualtests/TouchScreenTestViewController.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Screen.h"
#include "host/ui/testing/Testing.h"
#include "tests/app/station/StationSimSupport.h"
#include "tests/app/station/StationTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using nlohmann::json;
namespace t = host::ui::testing;
using stationtest::runSimulator;

class StationTouchGridTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::optional<stationtest::BusinessStub> business;
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>();

    void SetUp() override
    {
        if (!std::filesystem::exists(stationtest::simulatorPath()))
            GTEST_SKIP() << "station-sim is not built";
        registerApplicationClasses();
        installApplicationSeams();
        stationtest::listenOnEphemeralLoopbackPorts();
        business.emplace();
        auto& server = business->server;
        // The channel enables the station.
        auto info = server->fixtures().load("gateway/version_info");
        ASSERT_TRUE(info.ok());
        json value = info.value();
        value["data"]["channelParameters"]["hasTarvoEntry"] = json::array({"1"});
        ASSERT_TRUE(server->fixtures().set("gateway/version_info", value).ok());
    }

    void TearDown() override
    {
        app.reset();
        env.runUntilIdle();
        ServerSocketManager::sharedInstance().stopServer();
        business.reset();
    }

    // The station's command line against this phone's station link and file server.
    stationtest::RunResult station(std::vector<std::string> command)
    {
        std::vector<std::string> args{"--port", std::to_string(ServerSocketManager::sharedInstance().port()), "--json"};
        if (auto files = ZQRoboticServer::sharedServer().httpServer())
            args.insert(args.end(), {"--file-port", std::to_string(files->port())});
        args.insert(args.end(), command.begin(), command.end());
        return runSimulator(env, args);
    }

    // The body of the phone's answer to a command, or null.
    static json bodyOf(const stationtest::RunResult& run, int command)
    {
        const json* reply = stationtest::replyTo(run, command);
        return reply && reply->contains("body") ? (*reply)["body"] : json();
    }
};

TEST_F(StationTouchGridTest, TheStationStartsTheGridTheRobotFingerTouchesTheAnnouncedPointsAndThePictureIsFetched)
{
    // First launch to the home screen; the socket server is the next launch's.
    app->launch();
    ASSERT_TRUE(env.runUntil([] { return t::navigationStackNames() == std::vector<std::string>{"ZQHomeController"}; },
                             host::Seconds(30)));
    app->didFinishLaunchingWithOptions();
    ASSERT_EQ(ServerSocketManager::sharedInstance().getServerSocketState(), ServerSocketManager::kStateBound);

    // Start checking: the home screen opens the quality check for the station.
    auto step = station({"step", "8"});
    ASSERT_EQ(step.exitCode, 0) << step.output;
    ASSERT_TRUE(env.runUntil([] { return t::screenName(*t::topViewController()) == "ZQQualityCheckController"; },
                             host::Seconds(30)));
    env.advance(host::Seconds(1));

    // The grid announces its cells' centres, in points on a screen of the size it names.
    auto start = station({"start", "1"});
    ASSERT_EQ(start.exitCode, 0) << start.output;
    const json hello = bodyOf(start, 10004);
    ASSERT_EQ(hello.value("type", 0), 5) << start.output;
    const json& data = hello["data"];
    EXPECT_EQ(data["result"], 3);
    EXPECT_EQ(data["itemId"], 1);
    const auto& screen = host::ui::Screen::main();
    EXPECT_EQ(data["width"], static_cast<std::int64_t>(screen.width()));
    EXPECT_EQ(data["height"], static_cast<std::int64_t>(screen.height()));
    auto* grid = dynamic_cast<TouchScreenTestViewController*>(t::topViewController());
    ASSERT_TRUE(grid) << t::screenName(*t::topViewController());
    const auto& points = data["coordinates"];
    ASSERT_EQ(points.size(), grid->drawview()->blocks().size());

    // Before the finger: every cell is left.
    auto before = station({"op", "1014"});
    ASSERT_EQ(before.exitCode, 0) << before.output;
    EXPECT_EQ(bodyOf(before, 10005)["data"]["coordinates"].size(), points.size()) << before.output;

    // The robot finger at each announced point; the station asks again and none is left.
    for (const auto& point : points)
        ASSERT_TRUE(t::tapAt(host::ui::Point{point["x"].get<double>(), point["y"].get<double>()}));
    env.advance(host::Seconds(2));
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("TouchScreen"), 0)
        << "a full grid gives no verdict of its own in station mode";
    auto after = station({"op", "1014"});
    ASSERT_EQ(after.exitCode, 0) << after.output;
    EXPECT_TRUE(bodyOf(after, 10005)["data"]["coordinates"].empty()) << after.output;

    // The grid's picture, fetched from the phone's file server as the station does.
    auto finish = station({"op", "1007"});
    ASSERT_EQ(finish.exitCode, 0) << finish.output;
    const json done = bodyOf(finish, 10005)["data"];
    EXPECT_EQ(done["result"], 1) << finish.output;
    EXPECT_EQ(done["operationId"], 1007);
    const std::string url = done.value("filePath", "");
    ASSERT_FALSE(url.empty()) << finish.output;
    const auto picture = env.container().tmp() / "grid.jpeg";
    auto fetched = station({"fetch", url, picture.string()});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.output;
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\xFF\xD8\xFF")) << "a JPEG";
    auto image = host::ui::imageFromFile(picture);
    ASSERT_TRUE(image);
    EXPECT_NEAR(double(image->width()) / image->height(), screen.width() / screen.height(), 0.01) << "the whole screen";
    // 1007 on a full grid is the station's pass.
    EXPECT_EQ(DataManager::sharedInstance().getAppcodeResultForKey("TouchScreen"), 1);
}

} // namespace
