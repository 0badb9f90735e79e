/*
 * Loads and checks handset profiles written in JSON. load reads a file and parse reads text; both
 * return a result with ok(), value() and error().reason. A profile may name a base file in its own
 * directory whose values it overlays, with chains limited in depth and bases outside the directory
 * refused. Bad values are refused with a reason that names the field path, in forms such as
 * "screen.safeAreaInsets[2]" or a leading file name. overlay changes only the keys a fragment
 * gives, removes names set to null, and leaves the profile as it was when the fragment is refused.
 */
#include "host/device/HandsetProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using host::device::HandsetProfile;

// The shipped profiles sit beside the default one, so its directory is the place to list them and
// look up sparse.json.
std::filesystem::path profilesDir() { return host::device::defaultProfilePath().parent_path(); }

TEST(HandsetProfileTest, ShippedProfilesLoad)
{
    // Counts only ".json" entries; other files in the directory are skipped.
    std::size_t loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profilesDir())) {
        if (entry.path().extension() != ".json")
            continue;
        // Names the file in any failure reported inside this iteration.
        SCOPED_TRACE(entry.path().filename().string());
        auto profile = HandsetProfile::load(entry.path());
        ASSERT_TRUE(profile.ok()) << profile.error().reason;
        ++loaded;
    }
    // At least three, since the default profile, sparse.json and ipad.json are each loaded by name
    // in these tests.
    EXPECT_GE(loaded, 3u);
}

// A profile that names a base is that profile with its own keys over it; the base must be a file of
// the same directory, and a chain that comes back to itself is refused rather than followed for ever.
TEST(HandsetProfileTest, AProfileOverlaysItsBase)
{
    // The process id in the name keeps concurrent test processes out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("profile-base-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each std::ofstream temporary is closed at the end of its statement, so the file is complete
    // before any load reads it.
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("phone.json", R"({"identity": {"marketingName": "Phone", "imei": "356789104512345"},
                            "battery": {"state": "charging", "level": 0.5},
                            "audio": {"speakers": {"Receiver": {"gain": 0.5}}}})");
    // broken.json overlays phone.json: its level 0.1 replaces 0.5, and it adds broken to the
    // Receiver while that output keeps the gain of 0.5.
    write("broken.json", R"({"description": "the phone with a dead receiver", "base": "phone.json",
                             "battery": {"level": 0.1}, "audio": {"speakers": {"Receiver": {"broken": true}}}})");
    // Two levels deep: twice.json takes broken.json over phone.json, and its null removes the
    // inherited IMEI.
    write("twice.json", R"({"base": "broken.json", "identity": {"imei": null}})");
    // loop-a and loop-b name each other, so following them never ends; the load must stop at the
    // depth limit.
    write("loop-a.json", R"({"base": "loop-b.json"})");
    write("loop-b.json", R"({"base": "loop-a.json"})");
    write("elsewhere.json", R"({"base": "../phone.json"})");
    // The base named here does not exist; the reason must name the missing file.
    write("missing.json", R"({"base": "nowhere.json"})");
    write("bad-base.json", R"({"base": 3})");
    // The base loads fine, but a level of 2 is out of range; the reason is prefixed with the file
    // that holds it.
    write("bad-key.json", R"({"base": "phone.json", "battery": {"level": 2}})");

    auto broken = HandsetProfile::load(dir / "broken.json");
    ASSERT_TRUE(broken.ok()) << broken.error().reason;
    // Taken from phone.json, since broken.json does not set it.
    EXPECT_EQ(broken.value().identity.marketingName, "Phone");
    EXPECT_EQ(broken.value().battery.state, host::device::BatteryState::Charging);
    EXPECT_DOUBLE_EQ(broken.value().battery.level, 0.1);
    const auto& receiver = broken.value().audio.speakers.at(host::device::kAudioPortReceiver);
    EXPECT_TRUE(receiver.broken);
    EXPECT_DOUBLE_EQ(receiver.gain, 0.5) << "a named output is changed, not replaced";

    auto twice = HandsetProfile::load(dir / "twice.json");
    ASSERT_TRUE(twice.ok()) << twice.error().reason;
    // The null in twice.json removes the IMEI, so the optional is empty rather than holding a
    // value.
    EXPECT_FALSE(twice.value().identity.imei.has_value());
    // The receiver's broken flag comes from the middle profile through both levels.
    EXPECT_TRUE(twice.value().audio.speakers.at(host::device::kAudioPortReceiver).broken);

    struct Case {
        const char* file;
        const char* reason;
    } refused[] = {
        {"loop-a.json", "more than 8 profiles deep"},
        {"elsewhere.json", "base: expected the file name of a profile in the same directory"},
        {"missing.json", "nowhere.json"},
        {"bad-base.json", "bad-base.json: base:"},
        {"bad-key.json", "bad-key.json: battery.level"},
    };
    // Each refusal's reason must contain the given text, which is either the failing file, the
    // field path or the depth message.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        auto loaded = HandsetProfile::load(dir / c.file);
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << loaded.error().reason;
    }
    std::filesystem::remove_all(dir);
}

TEST(HandsetProfileTest, DefaultIPhoneCarriesTheFactsTheApplicationReads)
{
    auto loaded = HandsetProfile::load(host::device::defaultProfilePath());
    ASSERT_TRUE(loaded.ok()) << loaded.error().reason;
    const HandsetProfile& p = loaded.value();
    EXPECT_EQ(p.identity.modelIdentifier, "iPhone12,1");
    EXPECT_EQ(p.identity.idiom, host::device::Idiom::Phone);
    // Native pixels follow points and scale when not given.
    EXPECT_EQ(p.screen.nativePixels, (host::device::Size{828, 1792}));
    // The current mode defaults to the native pixels.
    EXPECT_EQ(p.screen.currentMode, p.screen.nativePixels);
    EXPECT_DOUBLE_EQ(p.screen.safeAreaBottom, 34);
    ASSERT_TRUE(p.registry);
    ASSERT_EQ(p.registry->children.size(), 1u);
    // find returns a pointer, null when the property is absent, hence the ASSERT before it is
    // used.
    const auto* rmn = p.registry->children[0]->properties.find("regulatory-model-number");
    ASSERT_NE(rmn, nullptr);
    EXPECT_EQ(rmn->kind(), host::device::RegistryValue::Kind::Data);
    EXPECT_EQ(rmn->bytes().size(), 8u);
    // Properties keep the order of the file.
    EXPECT_EQ(p.registry->children[0]->properties.keys().front(), "compatible");
    EXPECT_TRUE(p.gestalt.has_value());
    EXPECT_EQ(p.fileSystems.count("/var"), 1u);
}

// The sparse profile has none of these parts, so each optional part is empty and each list is
// empty.
TEST(HandsetProfileTest, SparseProfileLacksSensorsAndRadios)
{
    auto loaded = HandsetProfile::load(profilesDir() / "sparse.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error().reason;
    const HandsetProfile& p = loaded.value();
    EXPECT_FALSE(p.sensors.accelerometer);
    EXPECT_FALSE(p.sensors.proximity);
    EXPECT_TRUE(p.bluetooth.empty());
    EXPECT_FALSE(p.wifi.ssid);
    EXPECT_FALSE(p.registry);
    EXPECT_FALSE(p.gestalt);
    EXPECT_FALSE(p.graphics);
    EXPECT_FALSE(p.cellular.slots);
    EXPECT_TRUE(p.fileSystems.empty());
    EXPECT_FALSE(p.deviceInfo.respondsToPublicName || p.deviceInfo.respondsToPrivateName);
}

TEST(HandsetProfileTest, BadProfilesAreRefusedNamingTheField)
{
    struct Case {
        const char* json;
        const char* field; // what the error must name
    };
    // Each case holds one bad value and the path that must appear in the reason. Indices appear as
    // [n] and nested names are joined by dots, as in "registry.children[0].children[0].nam". A
    // top-level value that is not an object is reported as "profile", and unparsable text as "not
    // valid JSON".
    const Case cases[] = {
        {R"({"screen": {"scale": -1}})", "screen.scale"},
        {R"({"screen": {"brightness": 1.5}})", "screen.brightness"},
        {R"({"screen": {"points": [375]}})", "screen.points"},
        {R"({"screen": {"safeAreaInsets": [0, 0, -1, 0]}})", "screen.safeAreaInsets[2]"},
        {R"({"screem": {}})", "screem"},
        {R"({"identity": {"idiom": "watch"}})", "identity.idiom"},
        {R"({"identity": {"systemVersion": "sixteen"}})", "identity.systemVersion"},
        {R"({"identity": {"imei": 356789104512345}})", "identity.imei"},
        {R"({"identity": {"region": "gb"}})", "identity.region"},
        {R"({"identity": {"region": "GBR"}})", "identity.region"},
        {R"({"battery": {"level": 2}})", "battery.level"},
        {R"({"battery": {"state": "dead"}})", "battery.state"},
        {R"({"network": {"reachability": 3}})", "network.reachability"},
        {R"({"network": {"gateway": "300.1.1.1"}})", "network.gateway"},
        {R"({"network": {"interfaces": [{"name": "en0", "family": "ipv4", "address": "fe80::1"}]}})",
         "network.interfaces[0].address"},
        {R"({"network": {"interfaces": [{"family": "ipv4", "address": "1.2.3.4"}]}})", "network.interfaces[0].name"},
        {R"({"fileSystems": {"/var": {"blockSize": 4096, "blocks": 10, "freeBlocks": 11}}})",
         "fileSystems./var.freeBlocks"},
        {R"({"sysctl": {"hw.machine": "iPhone12,1"}})", "sysctl.hw.machine"},
        {R"({"sysctl": {"hw.model": 1.5}})", "sysctl.hw.model"},
        {R"({"permissions": {"location": {"status": 5}}})", "permissions.location.status"},
        {R"({"permissions": {"camera": {"answer": 0}}})", "permissions.camera.answer"},
        {R"({"bluetooth": {"states": [{"after": 1, "state": 6}]}})", "bluetooth.states[0].state"},
        {R"({"bluetooth": {"states": [{"after": 1, "state": 4}, {"after": 0.5, "state": 5}]}})",
         "bluetooth.states[1].after"},
        {R"({"registry": {"name": "Root", "properties": {"x": {"$blob": "00"}}}})", "registry.properties.x.$blob"},
        {R"({"registry": {"name": "Root", "properties": {"x": {"$data": "0g"}}}})", "registry.properties.x.$data"},
        {R"({"registry": {"children": [{"name": "a", "children": [{"nam": "b"}]}]}})", "registry.children[0].children[0].nam"},
        {R"({"jailbreak": {"files": ["Applications/Cydia.app"]}})", "jailbreak.files[0]"},
        {R"({"jailbreak": {"files": ["/private/../../etc/passwd"]}})", "jailbreak.files[0]"},
        {R"({"deviceInfo": {"respondsTo": ["deviceInfo:"]}})", "deviceInfo.respondsTo[0]"},
        {R"({"biometrics": {"canEvaluateError": 7}})", "biometrics.canEvaluateError"},
        {R"({"wifi": {"join": {"*": []}}})", "wifi.join.*"},
        {R"({"cameras": [{"position": "side"}]})", "cameras[0].position"},
        {R"([1, 2])", "profile"},
        {R"({"identity": )", "not valid JSON"},
        {R"({"battery": {"level": 1310E720}})", "not valid JSON"},
    };
    // Every case must fail to parse, and its reason must contain the expected path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = HandsetProfile::parse(c.json);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().reason.find(c.field), std::string::npos) << parsed.error().reason;
    }
}

// A missing file must come back as a refused result whose reason names the path, rather than an
// exception or an abort.
TEST(HandsetProfileTest, UnreadableFileIsAnErrorNotACrash)
{
    auto loaded = HandsetProfile::load("/nonexistent/profile.json");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().reason.find("/nonexistent/profile.json"), std::string::npos);
}

TEST(HandsetProfileTest, OverlayChangesOnlyWhatIsGivenAndNullRemovesNames)
{
    auto loaded = HandsetProfile::load(host::device::defaultProfilePath());
    ASSERT_TRUE(loaded.ok());
    HandsetProfile p = loaded.value();
    ASSERT_TRUE(p.overlay(R"({"deviceInfo": {"values": {"RegionCode": null, "ModelNumber": "3A123"}},
                              "battery": {"level": 0.25}})")
                    .ok());
    // The null removes "RegionCode", "ModelNumber" is replaced, and "DeviceColor", which the
    // fragment does not name, is kept.
    EXPECT_FALSE(p.deviceInfo.values.contains("RegionCode"));
    EXPECT_EQ(p.deviceInfo.values.at("ModelNumber"), "3A123");
    EXPECT_TRUE(p.deviceInfo.values.contains("DeviceColor"));
    EXPECT_DOUBLE_EQ(p.battery.level, 0.25);
    // The state is untouched because the fragment gave only the battery level.
    EXPECT_EQ(p.battery.state, host::device::BatteryState::Unplugged);

    // A refused fragment leaves the profile as it was, including the parts read before the bad field.
    auto refused = p.overlay(R"({"battery": {"level": 0.5, "state": 9}})");
    EXPECT_FALSE(refused.ok());
    // The level of 0.5 comes before the bad state in the fragment, yet the level stays 0.25:
    // refusal is all or nothing.
    EXPECT_DOUBLE_EQ(p.battery.level, 0.25);
}

TEST(HandsetProfileTest, RegistryValueKinds)
{
    // $data gives hex bytes and $text gives the bytes of a string, NUL included. $set and $unknown
    // choose those kinds, and inside $dict a key may itself start with "$", as "$k" does.
    auto parsed = HandsetProfile::parse(R"({"registry": {"name": "Root", "properties": {
        "a": [1, {"b": true}], "d": {"$data": "0a1b00"}, "t": {"$text": "ab\u0000cd"}, "s": {"$set": ["x"]},
        "r": 1.5, "u": {"$unknown": null}, "e": {"$dict": {"$k": 1}}}}})");
    ASSERT_TRUE(parsed.ok()) << parsed.error().reason;
    const auto& props = parsed.value().registry->properties;
    using Kind = host::device::RegistryValue::Kind;
    EXPECT_EQ(props.find("a")->kind(), Kind::Array);
    EXPECT_EQ(props.find("a")->elements()[1].kind(), Kind::Dictionary);
    EXPECT_EQ(props.find("d")->bytes(), (std::vector<std::uint8_t>{0x0a, 0x1b, 0x00}));
    EXPECT_EQ(props.find("t")->bytes(), (std::vector<std::uint8_t>{'a', 'b', 0, 'c', 'd'}));
    EXPECT_EQ(props.find("s")->kind(), Kind::Set);
    // 1.5 is read as a number that is not an integer.
    EXPECT_FALSE(props.find("r")->isInteger());
    EXPECT_EQ(props.find("u")->kind(), Kind::Unknown);
    EXPECT_EQ(props.find("e")->keys(), std::vector<std::string>{"$k"});
}

} // namespace
