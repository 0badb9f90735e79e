// The base library's application skeleton: settings with kept extra values, per-module network
// configurations, the append-only logger and the delegate's launch questions.
#include "app/baselib/KelvoApplication.h"
#include "app/baselib/KelvoBaseAppDelegate.h"
#include "app/baselib/KelvoLogger.h"
#include "app/baselib/KelvoNet.h"
#include "app/baselib/KelvoUIManager.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

using nlohmann::json;

namespace {

class KelvoSkeletonTest : public ::testing::Test {
protected:
    // Each test runs in its own container, so kept settings files start out absent.
    host::ScopedAppEnvironment env;

    // What a restart does to the settings: they are made again from the file.
    void restart() { env.env().resetSingleton<KelvoApplication>(); }
};

TEST_F(KelvoSkeletonTest, KeptAndUnkeptExtraValuesAcrossARestart)
{
    // The third argument true keeps the value in the settings file; without it the value lives
    // only in memory.
    KelvoApplication::setExtraValue(json("kept"), "a", true);
    KelvoApplication::setExtraValue(json(42), "b");
    // A null value or a null key sets nothing, even when keeping is asked for.
    KelvoApplication::setExtraValue(std::nullopt, "c", true);
    KelvoApplication::setExtraValue(json(1), std::nullopt, true);
    EXPECT_EQ(KelvoApplication::extraValueForKey("a"), json("kept"));
    EXPECT_EQ(KelvoApplication::extraValueForKey("b"), json(42));
    EXPECT_FALSE(KelvoApplication::extraValueForKey("c"));

    // After a restart only the kept "a" is read back from the file; the unkept "b" is gone.
    restart();
    EXPECT_EQ(KelvoApplication::extraValueForKey("a"), json("kept")) << "kept in the file";
    EXPECT_FALSE(KelvoApplication::extraValueForKey("b")) << "gone with the restart";

    KelvoApplication::setExtraValue(json("memory"), "b");
    KelvoApplication::setExtraValue(json(true), "d", true);
    // clear removes the kept values, "a" and "d", but leaves "b", which was set in memory only.
    KelvoApplication::clear();
    EXPECT_FALSE(KelvoApplication::extraValueForKey("a"));
    EXPECT_FALSE(KelvoApplication::extraValueForKey("d"));
    EXPECT_EQ(KelvoApplication::extraValueForKey("b"), json("memory")) << "values set without keeping stay";
    restart();
    // The restart reads the file that clear left, and it holds no extras.
    EXPECT_TRUE(KelvoApplication::shareApplication().extraConfig().empty()) << "the file is empty";

    // A file that does not hold JSON reads as no kept values.
    KelvoApplication::shareApplication().fs()->saveData("not json");
    // The restart rereads a file that holds no JSON, and the test expects it to read as no kept
    // extras at all.
    restart();
    EXPECT_TRUE(KelvoApplication::shareApplication().extraConfig().empty());
}

// Settings with a field the base configuration lacks, used to check where such values go when the
// settings are applied.
class RegionalConfig : public JsonModelOf<RegionalConfig, KelvoBaseApplicationConfig> {
public:
    static const JsonSchema& schema()
    {
        static const JsonSchema s =
            JsonSchema().inherit(KelvoBaseApplicationConfig::schema()).optionalField("region", &RegionalConfig::region);
        return s;
    }
    std::optional<std::string> region;
};

TEST_F(KelvoSkeletonTest, DerivedSettingsPutTheirOwnValuesIntoTheExtras)
{
    RegionalConfig settings;
    settings.setAppChannel("veltra");
    settings.region = "CN";
    // The base field appChannel goes to its own accessor, while region, unknown to the base, goes
    // into the extras. The null second call changes nothing.
    KelvoApplication::applyConfig(&settings);
    KelvoApplication::applyConfig(nullptr);
    EXPECT_EQ(KelvoApplication::appChannel(), "veltra");
    EXPECT_FALSE(KelvoApplication::appChannelName());
    EXPECT_EQ(KelvoApplication::extraValueForKey("region"), json("CN"));
    // Base fields are not copied into the extras.
    EXPECT_FALSE(KelvoApplication::extraValueForKey("appChannel"));
    restart();
    EXPECT_FALSE(KelvoApplication::extraValueForKey("region")) << "applied values are not kept";
    // Without any settings applied, the version comes from the bundle's short version string.
    EXPECT_EQ(KelvoApplication::appVersion(), host::Bundle::main().shortVersion());
    EXPECT_FALSE(KelvoApplication::appVersion().empty());
}

// Network configuration with a host string, so copies handed out can be told apart by host.
class HostsConfig : public JsonModelOf<HostsConfig, KelvoBaseNetConfig> {
public:
    static const JsonSchema& schema()
    {
        static const JsonSchema s = JsonSchema().inherit(KelvoBaseNetConfig::schema()).optionalField("host", &HostsConfig::host);
        return s;
    }
    std::string host;
};

std::shared_ptr<HostsConfig> hosts(std::uint64_t env, std::string module, std::string host)
{
    auto c = std::make_shared<HostsConfig>();
    c->setEnv(env);
    c->setModuleName(std::move(module));
    c->host = std::move(host);
    return c;
}

TEST_F(KelvoSkeletonTest, NetworkConfigurationsByEnvironment)
{
    // The empty first call does not count. The second call stores 3 configurations, and the third
    // call is ignored.
    KelvoNet::addConfigs({});
    KelvoNet::addConfigs({hosts(1, "report", "test.example"), hosts(2, "report", "prod.example"), hosts(1, "oss", "oss1")});
    KelvoNet::addConfigs({hosts(1, "report", "later.example")});
    EXPECT_EQ(KelvoNet::shareNet().configs().size(), 3u) << "an empty first call does not block; a second one is ignored";

    EXPECT_EQ(KelvoNet::shareNet().currentEnv(), 1u);
    // The copy keeps its derived class, and changing it leaves the stored configuration as it was.
    auto first = std::dynamic_pointer_cast<HostsConfig>(KelvoNet::configForModule("report"));
    ASSERT_TRUE(first) << "copies keep their class";
    EXPECT_EQ(first->host, "test.example");
    first->host = "changed";
    EXPECT_EQ(std::dynamic_pointer_cast<HostsConfig>(KelvoNet::configForModule("report"))->host, "test.example")
        << "every answer is a copy";

    ASSERT_TRUE(KelvoNet::configForModule("oss"));
    // Switching to 3 leaves the environment at 1.
    KelvoNet::switchToEnv(3);
    EXPECT_EQ(KelvoNet::shareNet().currentEnv(), 1u) << "3 is ignored";
    KelvoNet::switchToEnv(2);
    // After switching to 2, the cached environment-1 entry for "report" is passed over and
    // replaced with the environment-2 one.
    auto second = std::dynamic_pointer_cast<HostsConfig>(KelvoNet::configForModule("report"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->host, "prod.example") << "the stale environment-1 cache entry is passed over";
    EXPECT_EQ(KelvoNet::shareNet().currentConfigs().at("report")->env(), 2u);
    // "oss" has no environment-2 configuration: the lookup gives none and the old environment-1
    // cache entry stays in place.
    EXPECT_FALSE(KelvoNet::configForModule("oss")) << "no environment-2 configuration: none, cache left";
    EXPECT_EQ(KelvoNet::shareNet().currentConfigs().at("oss")->env(), 1u);
    EXPECT_FALSE(KelvoNet::configForModule(""));
}

TEST_F(KelvoSkeletonTest, LoggerWrittenByTwoThreads)
{
    // A name that climbs out of the documents folder gives no logger.
    EXPECT_FALSE(KelvoLogger::initWithfile("../outside.txt"));
    auto logger = KelvoLogger::initWithfile("detect.log");
    ASSERT_TRUE(logger);
    EXPECT_EQ(*logger->logPath(), (env.container().documents() / "detect.log").string());
    // Two threads write 20 texts of 64 KiB each, so the log must hold 40 × 65,536 = 2,621,440
    // bytes.
    const std::string a(64 * 1024, 'a');
    const std::string b(64 * 1024, 'b');
    std::thread one([&] {
        for (int i = 0; i < 20; ++i)
            logger->writeLog(a);
    });
    std::thread two([&] {
        for (int i = 0; i < 20; ++i)
            logger->writeLog(b);
    });
    one.join();
    two.join();
    const std::string text = logger->readLog();
    ASSERT_EQ(text.size(), 40 * a.size());
    // Both texts are the same size, so every 64 KiB block must be all 'a' or all 'b'; a mixed
    // block would mean two writes had interleaved.
    for (std::size_t at = 0; at < text.size(); at += a.size())
        ASSERT_EQ(text.compare(at, a.size(), std::string(a.size(), text[at])), 0) << "each text whole, at " << at;
    // A second logger of the same file appends after what is there.
    auto again = KelvoLogger::initWithfile("detect.log");
    again->writeLog("end");
    // The new logger appends its 3 bytes to what is already in the file rather than starting over.
    EXPECT_EQ(again->readLog().size(), text.size() + 3);
}

// Delegate supplying settings with a channel name and a region, one network configuration, and
// colour 21 as red.
class SampleDelegate : public KelvoBaseAppDelegate {
public:
    std::shared_ptr<KelvoBaseModel> appConfig() const override
    {
        auto settings = std::make_shared<RegionalConfig>();
        settings->setAppChannelName("回收站点");
        settings->region = "HK";
        return settings;
    }
    std::vector<KelvoBaseNetConfigPtr> appNetConfigs() const override { return {hosts(1, "report", "test.example")}; }
    KelvoColorConfig appColorConfigs() const override { return {{21, host::ui::Color::red()}}; }
};

// A bundle of its own: the application's Info.plist with or without the usage descriptions.
class DelegateLaunchTest : public ::testing::Test {
protected:
    // The folder name includes the process id, so test processes running at the same time do not
    // share a bundle.
    static std::filesystem::path bundle(const std::string& name, bool withUsageKeys)
    {
        auto dir = std::filesystem::temp_directory_path() / ("kelvo-bundle-" + name + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        json info = {{"CFBundleIdentifier", "com.zenko.veltra"}, {"CFBundleShortVersionString", "3.2.0"}};
        if (withUsageKeys) {
            info["NSCameraUsageDescription"] = "拍照检测";
            info["NSMicrophoneUsageDescription"] = "录音检测";
            info["NSBluetoothAlwaysUsageDescription"] = "蓝牙检测";
            info["NSLocationWhenInUseUsageDescription"] = "定位检测";
        }
        host::Bundle::writePlist(dir / "Info.plist", info);
        return dir;
    }
};

TEST_F(DelegateLaunchTest, QuestionsInOrderForTheKeysPresent)
{
    for (bool withKeys : {true, false}) {
        SCOPED_TRACE(withKeys ? "with the usage descriptions" : "without them");
        const auto dir = bundle(withKeys ? "with" : "without", withKeys);
        {
            host::ScopedAppEnvironment env(host::ScopedAppEnvironment::Options{{}, true, dir});
            auto& phone = host::device::Handset::current();
            // Microphone and camera start as not determined, so the test can count the prompts
            // that launching causes.
            phone.setPermissionStatus(host::device::PermissionKind::Microphone, host::device::kPermissionNotDetermined);
            phone.setPermissionStatus(host::device::PermissionKind::Camera, host::device::kPermissionNotDetermined);
            // Creating the delegate already applies its settings, network configurations and
            // colours, before launch is called.
            auto delegate = KelvoBaseAppDelegate::create<SampleDelegate>();
            EXPECT_EQ(KelvoApplication::appChannelName(), "回收站点") << "settings applied when made";
            EXPECT_EQ(KelvoApplication::extraValueForKey("region"), json("HK"));
            EXPECT_TRUE(KelvoNet::configForModule("report"));
            EXPECT_EQ(KelvoUIManager::colorFor(21), host::ui::Color::red());

            EXPECT_TRUE(delegate->didFinishLaunchingWithOptions());
            // With the usage keys, the test waits until the camera has been prompted; without them
            // there is nothing to wait for.
            env.runUntil([&] { return !withKeys || phone.promptCount(host::device::PermissionKind::Camera) > 0; });
            env.runUntilIdle();
            // The expected order of questions is microphone, location, camera, then Bluetooth,
            // which is not the order the keys are written in Info.plist.
            const std::vector<std::string> all{"NSMicrophoneUsageDescription", "NSLocationWhenInUseUsageDescription",
                                               "NSCameraUsageDescription", "NSBluetoothAlwaysUsageDescription"};
            EXPECT_EQ(delegate->askedPermissions(), withKeys ? all : std::vector<std::string>{});
            EXPECT_EQ(phone.promptCount(host::device::PermissionKind::Microphone), withKeys ? 1 : 0);
            EXPECT_EQ(phone.promptCount(host::device::PermissionKind::Camera), withKeys ? 1 : 0);

            testsupport::LogCapture log;
            // Calling a delegate method by a name it does not implement logs a fixed warning
            // instead of failing.
            delegate->performByName("applicationSignificantTimeChange:");
            EXPECT_TRUE(log.contains("❗️❗️❗️❗️❗️applicationSignificantTimeChange: 方法还没有实现, 请发起圆桌会议讨论"));
        }
        // The bundle folder is removed only after the environment's scope has closed.
        std::filesystem::remove_all(dir);
    }
}

} // namespace
