// The station simulator against the phone's station link in this process: it is run as the
// separate program it is, over loopback.
#include "StationSimSupport.h"
#include "StationTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace stationtest;
using nlohmann::json;

namespace {

// Each test gets a server on an ephemeral loopback port with a ZQQCRobotViewModel bound as the
// command handler.
class StationSimTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<ZQQCRobotViewModel> handler;

    void SetUp() override
    {
        // Without the built simulator the test is skipped rather than failed.
        if (!std::filesystem::exists(simulatorPath()))
            GTEST_SKIP() << "station-sim is not built";
        Util::createSettingsStoreIfAbsent();
        startedServer();
        handler = ZQQCRobotViewModel::initWith(nullptr);
        handler->bind();
    }
    // The simulator is told this port through --port.
    std::string port() { return std::to_string(ServerSocketManager::sharedInstance().port()); }
};

TEST_F(StationSimTest, DrivesThePhoneThroughHeartbeatStatusAndItems)
{
    // One needed item, 0x2000 under the key WIFI, with 1 saved for WIFI: the items reply must list
    // exactly that item with result 1.
    auto item = std::make_shared<BaseTestItem>();
    item->setAppTestId(0x2000);
    item->setJsonKey("WIFI");
    DataManager::sharedInstance().setNeedTestItems(std::vector<BaseTestItemPtr>{item});
    Util::enSaveForKeyWithIntValue("WIFI", 1);

    // "+" joins the commands into one run, whose replies are 10000 (heartbeat), 10001 (status) and
    // 10002 (items).
    auto run = runSimulator(env, {"--port", port(), "--json", "heartbeat", "+", "status", "+", "items"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json* heartbeat = replyTo(run, 10000);
    ASSERT_TRUE(heartbeat) << run.output;
    EXPECT_EQ((*heartbeat)["result"], 1);
    const json* status = replyTo(run, 10001);
    ASSERT_TRUE(status) << run.output;
    EXPECT_EQ((*status)["result"], 2);
    EXPECT_EQ((*status)["body"]["data"]["os"], "iOS");
    const json* items = replyTo(run, 10002);
    ASSERT_TRUE(items) << run.output;
    EXPECT_EQ((*items)["body"]["type"], 4);
    EXPECT_EQ((*items)["body"]["data"]["items"], (json::array({{{"itemId", 0x2000}, {"result", 1}}})));
}

TEST_F(StationSimTest, ReportsCommandsThatGetNoReply)
{
    // With a one-second timeout, "get 7" waits for a reply to 10002 that does not come, so the
    // simulator exits 1 and reports it.
    auto run = runSimulator(env, {"--port", port(), "--timeout", "1", "get", "7"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("no reply to 10002"), std::string::npos) << run.output;
    auto usage = runSimulator(env, {"--port", port(), "start"});
    // The "start" run is expected to exit with code 2.
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(StationSimTest, FetchesStationFilesFromTheFileServer)
{
    // The file server also takes an ephemeral port; the simulator reaches it through --file-port.
    auto& files = ZQRoboticServer::sharedServer();
    files.setUsesEphemeralPort(true);
    files.setup();
    auto saved = ZQFileManager::saveFile("photo bytes", "jpg");
    ASSERT_TRUE(saved);
    auto out = env.container().tmp() / "fetched.jpg";
    auto run = runSimulator(env, {"--file-port", std::to_string(files.httpServer()->port()), "--json", "fetch",
                                  ZQFileManager::stationFileURL(*saved), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "photo bytes");
    // A path with no saved file makes the fetch exit 1.
    auto missing = runSimulator(env, {"--file-port", std::to_string(files.httpServer()->port()), "fetch", "/RoboticFile/none.jpg"});
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
