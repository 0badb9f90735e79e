// The settings a person changes on the phone (Wi-Fi, cellular data), the data path that a broken modem
// closes, the system's volume announcements and system sounds made from files.
#include "host/device/Handset.h"
#include "host/device/HandsetAudio.h"
#include "host/device/HandsetKeys.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"
#include "host/net/HttpClient.h"
#include "host/net/HttpServer.h"
#include "host/net/NetError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace host::device;
using nlohmann::json;

// Fixture giving each test a fresh simulated environment and its handset.
class SettingsAndPathsTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    Handset& phone = Handset::current();

    // True while the handset lists the Wi-Fi interface en0 among its network interfaces.
    bool hasEn0() const
    {
        const auto all = phone.networkInterfaces();
        return std::any_of(all.begin(), all.end(), [](const NetworkInterface& i) { return i.name == "en0"; });
    }
};

TEST_F(SettingsAndPathsTest, WifiSwitchedOffLeavesForCellularDataOnlyWithASimAndTheDataSwitch)
{
    // The default phone is on Wi-Fi with a SIM whose carrier has a network code.
    struct Case {
        const char* name;
        // Settings applied through Handset::apply before Wi-Fi is switched off.
        json before;       // applied while Wi-Fi is still on
        // Expected reachability with Wi-Fi off: 1 when cellular data can be used, 0 otherwise; 2
        // is the value seen on Wi-Fi.
        int withoutWifi;   // reachability once Wi-Fi is off
    } cases[] = {
        {"a SIM and cellular data", json::object(), 1},
        {"cellular data switched off", {{"cellular", {{"dataEnabled", false}}}}, 0},
        {"no SIM", {{"cellular", {{"subscriberCarrier", nullptr}}}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A nested environment per case, so settings applied by one case do not leak into the
        // next.
        host::ScopedAppEnvironment fresh;
        auto& handset = Handset::current();
        ASSERT_TRUE(handset.apply(c.before).ok());
        ASSERT_EQ(handset.reachability(), 2);
        const auto ssid = handset.wifiSSID();
        ASSERT_TRUE(ssid.has_value());
        std::vector<int> seen;
        // Subscribed only after the setup, so the recorded changes come from the two Wi-Fi
        // switches alone.
        auto sub = handset.reachabilityChanges().subscribe([&](const int& s) { seen.push_back(s); });

        handset.setWifiEnabled(false);
        fresh.runUntilIdle();
        EXPECT_FALSE(handset.wifiEnabled());
        EXPECT_FALSE(handset.wifiSSID().has_value());
        const auto all = handset.networkInterfaces();
        EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const NetworkInterface& i) { return i.name == "en0"; }));
        EXPECT_EQ(handset.reachability(), c.withoutWifi);

        handset.setWifiEnabled(true);
        fresh.runUntilIdle();
        EXPECT_EQ(handset.wifiSSID(), ssid) << "joined the same network again";
        EXPECT_EQ(handset.reachability(), 2);
        // Exactly two changes: the drop to the case's value, then back to 2. In the first case
        // that is {1, 2}.
        EXPECT_EQ(seen, (std::vector<int>{c.withoutWifi, 2}));
    }
}

TEST_F(SettingsAndPathsTest, CellularDataSwitchedWhileOffWifiChangesReachability)
{
    // With Wi-Fi off the data switch alone decides reachability (1 on, 0 off), and en0 stays
    // absent after it is switched back on.
    phone.setWifiEnabled(false);
    ASSERT_EQ(phone.reachability(), 1);
    phone.setCellularDataEnabled(false);
    EXPECT_EQ(phone.reachability(), 0);
    phone.setCellularDataEnabled(true);
    EXPECT_EQ(phone.reachability(), 1);
    EXPECT_FALSE(hasEn0());
}

TEST_F(SettingsAndPathsTest, APathThatPassesNothingFailsRequestsAtOnceWithNotConnected)
{
    host::net::HttpServer server{host::net::HttpServerEngine::General};
    int served = 0;
    server.route("GET", "/ping", [&](const host::net::HttpServerRequest&, host::net::HttpServerResponse& res) {
        ++served;
        res.setContent("pong", "text/plain");
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0).ok());
    host::net::HttpClient client;
    // Sends one GET and runs the clock until a reply arrives; value_or keeps a timeout from
    // crashing the test, leaving the failed EXPECT to report it.
    auto fetch = [&] {
        std::optional<host::net::HttpResponse> reply;
        client.send(host::net::HttpRequest("GET", server.url() + "/ping"), [&](const host::net::HttpResponse& r) { reply = r; });
        EXPECT_TRUE(env.runUntil([&] { return reply.has_value(); }));
        return reply.value_or(host::net::HttpResponse{});
    };

    // A broken modem: on Wi-Fi nothing changes, on cellular data nothing gets through.
    ASSERT_TRUE(phone.apply(R"({"network": {"paths": {"cellular": false}}})").ok());
    auto reply = fetch();
    EXPECT_FALSE(reply.error) << reply.error->description;
    EXPECT_EQ(reply.body, "pong");

    phone.setWifiEnabled(false);
    // Reachability still reads 1 on cellular, yet currentPathPasses is false, so the request fails
    // at once with NotConnectedToInternet (code -1009) and served stays at 1.
    ASSERT_EQ(phone.reachability(), 1);
    EXPECT_FALSE(phone.currentPathPasses());
    reply = fetch();
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, host::net::NetErrorCode::NotConnectedToInternet);
    EXPECT_EQ(reply.error->codeValue(), -1009);
    EXPECT_EQ(served, 1) << "the refused request never reached the server";

    // Back on Wi-Fi the same request gets through again, bringing served to 2.
    phone.setWifiEnabled(true);
    reply = fetch();
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(served, 2);
    server.stop();
}

TEST_F(SettingsAndPathsTest, EveryVolumeChangeIsPostedByOneSenderWithItsExactValue)
{
    std::vector<std::pair<const void*, double>> posted;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kSystemVolumeDidChangeNotification), [&](const host::Notification& n) {
            posted.emplace_back(n.object, n.userInfo.value(std::string(kAudioVolumeKey), -1.0));
        });
    // Sets a known starting volume and discards its announcement so only the two changes below are
    // counted.
    phone.setOutputVolume(0.5);
    env.runUntilIdle();
    posted.clear();

    phone.setOutputVolume(0.3337); // the application's own value stays as it was set
    phone.pressVolumeUp();         // a key moves by a sixteenth
    env.runUntilIdle();
    ASSERT_EQ(posted.size(), 2u);
    // Compared exactly, not with DOUBLE_EQ: a value set by the application is posted unrounded,
    // and the key press then adds 0.0625 to give 0.3962.
    EXPECT_EQ(posted[0].second, 0.3337);
    EXPECT_DOUBLE_EQ(posted[1].second, 0.3337 + 1.0 / 16);
    // Both announcements come from the same non-null sender object.
    EXPECT_EQ(posted[0].first, posted[1].first);
    EXPECT_NE(posted[0].first, nullptr);
    EXPECT_DOUBLE_EQ(phone.outputVolume(), 0.3337 + 1.0 / 16);
}

TEST_F(SettingsAndPathsTest, SystemSoundsFromFilesLastAsLongAsTheFileAndMutedInterfaceSoundsEndAtOnce)
{
    // A 0.3 s sound at 8 kHz.
    const auto file = std::filesystem::temp_directory_path() / ("sound-" + std::to_string(::getpid()) + ".wav");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    // 2400 frames at 8000 samples per second last 0.3 s.
    std::vector<short> silence(2400, 0);
    sf_writef_short(out, silence.data(), static_cast<sf_count_t>(silence.size()));
    sf_close(out);

    auto id = phone.createSystemSound(file);
    // The file is deleted right after the sound is created, so playing it below depends only on
    // what createSystemSound read; creating it again fails.
    std::filesystem::remove(file);
    ASSERT_TRUE(id.ok());
    EXPECT_FALSE(phone.createSystemSound(file).ok()) << "a missing file makes no sound";

    bool fileDone = false, interfaceDone = false;
    ASSERT_TRUE(phone.apply(R"({"keys": {"muted": true}})").ok());
    phone.playSystemSound(*id, [&] { fileDone = true; });
    phone.playSystemSound(1104, [&] { interfaceDone = true; }); // an interface sound while muted
    // While muted the interface sound completes by 0.02 s, but the file sound runs its full
    // length: still pending at 0.29 s, done by 0.31 s.
    env.advance(host::Seconds(0.02));
    EXPECT_TRUE(interfaceDone);
    EXPECT_FALSE(fileDone);
    env.advance(host::Seconds(0.27));
    EXPECT_FALSE(fileDone);
    env.advance(host::Seconds(0.02));
    EXPECT_TRUE(fileDone);

    // Not muted: the interface sound takes its whole length.
    ASSERT_TRUE(phone.apply(R"({"keys": {"muted": false}})").ok());
    interfaceDone = false;
    phone.playSystemSound(1104, [&] { interfaceDone = true; });
    // Unmuted, the same interface sound is still playing at 0.02 s and completes only after
    // kSystemSoundDuration more.
    env.advance(host::Seconds(0.02));
    EXPECT_FALSE(interfaceDone);
    env.advance(host::Seconds(kSystemSoundDuration));
    EXPECT_TRUE(interfaceDone);
}

} // namespace
