// The station simulator against the phone's station link in this process: it is run as the
// separate program it is, over loopback.
#include "StationTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

using namespace stationtest;
using nlohmann::json;

namespace {

std::filesystem::path simulatorPath()
{
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "apps" / "station-sim";
}

struct RunResult {
    int exitCode = -1;
    std::string output;
    std::vector<json> lines;
};

// Runs the simulator while the main loop keeps serving the commands it sends.
RunResult runSimulator(host::ScopedAppEnvironment& env, const std::vector<std::string>& args)
{
    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = simulatorPath().string();
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    bool exited = pumpUntil(
        env,
        [&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        host::Seconds(20));
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    result.exitCode = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        auto parsed = json::parse(line, nullptr, false);
        if (!parsed.is_discarded())
            result.lines.push_back(parsed);
    }
    return result;
}

const json* replyTo(const RunResult& run, int command)
{
    for (const auto& line : run.lines)
        if (line.value("direction", "") == "<<" && line.value("commandId", 0) == command)
            return &line;
    return nullptr;
}

class StationSimTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<ZQQCRobotViewModel> handler;

    void SetUp() override
    {
        if (!std::filesystem::exists(simulatorPath()))
            GTEST_SKIP() << "station-sim is not built";
        Util::createSettingsStoreIfAbsent();
        startedServer();
        handler = ZQQCRobotViewModel::initWith(nullptr);
        handler->bind();
    }
    std::string port() { return std::to_string(ServerSocketManager::sharedInstance().port()); }
};

TEST_F(StationSimTest, DrivesThePhoneThroughHeartbeatStatusAndItems)
{
    auto item = std::make_shared<BaseTestItem>();
    item->setAppTestId(0x2000);
    item->setJsonKey("WIFI");
    DataManager::sharedInstance().setNeedTestItems(std::vector<BaseTestItemPtr>{item});
    Util::enSaveForKeyWithIntValue("WIFI", 1);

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
    auto run = runSimulator(env, {"--port", port(), "--timeout", "1", "get", "7"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("no reply to 10002"), std::string::npos) << run.output;
    auto usage = runSimulator(env, {"--port", port(), "start"});
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(StationSimTest, FetchesStationFilesFromTheFileServer)
{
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
    auto missing = runSimulator(env, {"--file-port", std::to_string(files.httpServer()->port()), "fetch", "/RoboticFile/none.jpg"});
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
