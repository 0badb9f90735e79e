// The programs talk to loopback only: the application's main job runs with a preloaded guard that
// refuses and records every connection, datagram or name lookup that would leave loopback. And the
// station servers move to another interface with --listen.
#include "E2ESupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::filesystem::path guardLibrary() { return e2e::buildDir() / "tests" / "libloopback_only.so"; }

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> linesWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// The environment of a guarded program: the guard preloaded, its records to recordFile.
std::vector<std::string> guarded(const std::filesystem::path& recordFile)
{
    std::string asan = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given)
        asan = std::string(given) + ":" + asan;
    return {"LD_PRELOAD=" + guardLibrary().string(), "LOOPBACK_ONLY_LOG=" + recordFile.string(), "ASAN_OPTIONS=" + asan};
}

sockaddr_in ipv4(const char* address, std::uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, address, &out.sin_addr);
    return out;
}

// The guard's own calls, taken from the library itself. Each is made so that it could not send
// anything even if the guard let it through: a connect on a listening socket fails in the kernel
// (EINVAL or EISCONN), a datagram above 64 KiB too (EMSGSIZE), a lookup of a name with
// AI_NUMERICHOST asks no name server.
TEST(LoopbackOnlyGuardTest, RefusesWhatWouldLeaveLoopbackAndRecordsIt)
{
    ASSERT_TRUE(std::filesystem::exists(guardLibrary()));
    e2e::TempDir dir;
    auto records = dir.path() / "records";
    ASSERT_EQ(setenv("LOOPBACK_ONLY_LOG", records.c_str(), 1), 0);
    void* library = dlopen(guardLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto guardedConnect = reinterpret_cast<int (*)(int, const sockaddr*, socklen_t)>(dlsym(library, "connect"));
    auto guardedSendto = reinterpret_cast<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>(dlsym(library, "sendto"));
    auto guardedLookup = reinterpret_cast<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>(dlsym(library, "getaddrinfo"));
    ASSERT_TRUE(guardedConnect && guardedSendto && guardedLookup);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    auto any = ipv4("127.0.0.1", 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    struct Case {
        const char* address;
        bool refused;
    };
    const Case cases[] = {{"192.168.1.23", true}, {"10.0.0.1", true}, {"0.0.0.0", true}, {"127.0.0.1", false}, {"127.3.2.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto target = ipv4(c.address, 10125);
        errno = 0;
        EXPECT_EQ(guardedConnect(listener, reinterpret_cast<sockaddr*>(&target), sizeof target), -1);
        if (c.refused)
            EXPECT_EQ(errno, EPERM);
        else
            EXPECT_NE(errno, EPERM);
    }
    close(listener);

    int datagram = socket(AF_INET, SOCK_DGRAM, 0);
    std::string tooBig(70000, 'x');
    auto gateway = ipv4("192.168.1.1", 53);
    errno = 0;
    EXPECT_EQ(guardedSendto(datagram, tooBig.data(), tooBig.size(), 0, reinterpret_cast<sockaddr*>(&gateway), sizeof gateway), -1);
    EXPECT_EQ(errno, EPERM);
    close(datagram);

    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* result = nullptr;
    EXPECT_NE(guardedLookup("gateway.example", "80", &hints, &result), 0);
    EXPECT_EQ(result, nullptr);
    dlclose(library);
    unsetenv("LOOPBACK_ONLY_LOG");

    EXPECT_EQ(readAll(records), "refused connect 192.168.1.23:10125\n"
                                "refused connect 10.0.0.1:10125\n"
                                "refused connect 0.0.0.0:10125\n"
                                "allowed connect 127.0.0.1:10125\n"
                                "allowed connect 127.3.2.1:10125\n"
                                "refused sendto 192.168.1.1:53\n"
                                "refused lookup gateway.example\n");
}

class LoopbackOnlyRunTest : public ::testing::Test {
protected:
    e2e::TempDir dir;
    std::unique_ptr<e2e::Stub> stub;
    std::filesystem::path home;
    std::filesystem::path records;

    void SetUp() override
    {
        if (!std::filesystem::exists(e2e::program("inspection-app")) || !std::filesystem::exists(guardLibrary()))
            GTEST_SKIP() << "inspection-app and the loopback guard are not built";
        home = dir.path() / "home";
        records = dir.path() / "records";
        stub = std::make_unique<e2e::Stub>(dir.path() / "stub.log");
        ASSERT_TRUE(stub->ok());
    }

    std::vector<std::string> appArgs(const std::string& until, std::vector<std::string> more = {})
    {
        return e2e::appArguments(home, stub->url(), until, std::move(more));
    }

    // Nothing left loopback; and the guard was there: it saw the calls to the stub. The HTTP client
    // refuses such a connection itself before the guard could see it: its log line counts too.
    void expectLoopbackOnly()
    {
        const std::string all = readAll(records);
        EXPECT_EQ(linesWith(all, "refused"), std::vector<std::string>{}) << all;
        EXPECT_FALSE(linesWith(all, "allowed connect 127.0.0.1:" + stub->url().substr(stub->url().rfind(':') + 1)).empty()) << all;
        bool sawLog = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".log")
                continue;
            sawLog = true;
            const std::string text = readAll(entry.path());
            EXPECT_EQ(text.find("refused a connection to"), std::string::npos) << entry.path();
        }
        EXPECT_TRUE(sawLog);
    }
};

TEST_F(LoopbackOnlyRunTest, TheMainJobOpensNothingOffLoopback)
{
    e2e::Process app(e2e::program("inspection-app"), appArgs("report"), guarded(records));
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.wait(300s), 0) << app.output();
    EXPECT_NE(app.output().find("report: "), std::string::npos) << app.output();
    expectLoopbackOnly();
}

TEST_F(LoopbackOnlyRunTest, StationsReachTheServersOnTheListenAddress)
{
    // The station switch is known from the second launch on.
    {
        e2e::Process first(e2e::program("inspection-app"), appArgs("home"), guarded(records));
        ASSERT_EQ(first.wait(300s), 0) << first.output();
    }
    e2e::Process app(e2e::program("inspection-app"), appArgs("forever", {"--operator", "none", "--listen", "127.0.0.2"}),
                     guarded(records));
    ASSERT_TRUE(app.waitForOutput("screen: ZQHomeController", 120s)) << app.output();
    std::smatch match;
    const std::string started = app.output();
    ASSERT_TRUE(std::regex_search(started, match, std::regex("station socket server: port (\\d+)"))) << started;

    e2e::Process station(e2e::program("station-sim"), {"--host", "127.0.0.2", "--port", match[1].str(), "--json", "heartbeat", "+", "ip"},
                         guarded(records));
    EXPECT_EQ(station.wait(60s), 0) << station.output();
    // The phone names the address the station reached it at, not its simulated Wi-Fi address.
    EXPECT_NE(station.output().find(R"("ip":"127.0.0.2")"), std::string::npos) << station.output();
    EXPECT_NE(station.output().find(R"("port":)" + match[1].str()), std::string::npos) << station.output();
    app.kill(SIGTERM);
    expectLoopbackOnly();
}

TEST_F(LoopbackOnlyRunTest, ListenTakesOnlyAnAddressOfThisMachine)
{
    for (const char* address : {"0.0.0.0", "192.0.2.77", "::1", "station.example"}) {
        SCOPED_TRACE(address);
        e2e::Process app(e2e::program("inspection-app"), appArgs("home", {"--listen", address}), guarded(records));
        EXPECT_EQ(app.wait(60s), 2) << app.output();
        EXPECT_NE(app.output().find(std::string("--listen ") + address + ": not the IPv4 address of an interface of this machine"),
                  std::string::npos)
            << app.output();
    }
}

} // namespace
