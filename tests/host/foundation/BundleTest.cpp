/*
 * Tests for how Bundle finds and reads its resources: the shipped bundle's Info values, named
 * plists and settings, lookups of resource paths, plists written and read back, binary plists, and
 * damaged files. TempBundleTest builds an app environment over an empty directory of its own, and
 * Bundle::main() inside such a test resolves to that directory. Each test writes the files it
 * needs before it asks the bundle for them. Without those files, every lookup comes back empty.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <plist/plist.h>

#include <fstream>

using host::Bundle;
using nlohmann::json;

namespace {

// Creates the parent directories first, so nested paths such as en.lproj/Localizable.strings can
// be written in one call. Binary mode writes the content byte for byte, which the binary plist
// data below depends on.
void writeFile(const std::filesystem::path& path, std::string_view content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A bundle on a resources directory of the test's own.
class TempBundleTest : public ::testing::Test {
protected:
    // The process id in the name keeps separate test processes from sharing one directory.
    TempBundleTest() : resources(std::filesystem::temp_directory_path() / ("bundle-test-" + std::to_string(getpid())))
    {
        // Clears anything left by an earlier run that ended before its destructor could remove the
        // directory.
        std::filesystem::remove_all(resources);
        std::filesystem::create_directories(resources);
        // The environment is built over the fresh directory, which is why resourcesDir() equals
        // resources in the tests below.
        env = std::make_unique<host::ScopedAppEnvironment>(host::ScopedAppEnvironment::Options{{}, true, resources});
    }
    ~TempBundleTest() override
    {
        // Tears down the environment before its resources directory is deleted, the reverse of the
        // order in the constructor.
        env.reset();
        std::filesystem::remove_all(resources);
    }

    std::filesystem::path resources;
    // Held by pointer so it can be created only after the directory exists and released before the
    // directory is removed.
    std::unique_ptr<host::ScopedAppEnvironment> env;
};

} // namespace

// Uses a default environment, so the bundle reads the resources shipped with the application
// rather than a temporary directory.
TEST(BundleResources, ShippedBundleDescribesTheApplication)
{
    host::ScopedAppEnvironment env;
    auto& bundle = Bundle::main();
    EXPECT_EQ(bundle.bundleIdentifier(), "com.zenko.veltra");
    EXPECT_EQ(bundle.shortVersion(), "3.2.0");
    EXPECT_EQ(bundle.buildVersion(), "320");
    EXPECT_EQ(bundle.bundleName(), "Veltra");
    EXPECT_EQ(bundle.displayName(), "Veltra");
    auto config = bundle.plist("app_config.plist");
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["server_state"], 1);
    EXPECT_EQ((*config)["archive_date"], "20230701");
    // A name given without its extension must find the same plist as the full file name.
    EXPECT_EQ(bundle.plist("app_config"), config);
    EXPECT_EQ(bundle.setting("SettingsStoreKeyText"), json("qtnv7"));
    EXPECT_EQ(bundle.setting("RequestParamKeyText"), json("QH271M63@95WB134"));
}

// On an empty directory, the text accessors give an empty string, the optional lookups give
// nothing, and settingString returns the caller's fallback.
TEST_F(TempBundleTest, MissingFilesGiveNothing)
{
    auto& bundle = Bundle::main();
    EXPECT_EQ(bundle.resourcesDir(), resources);
    EXPECT_EQ(bundle.bundleIdentifier(), "");
    EXPECT_FALSE(bundle.infoValue("CFBundleVersion"));
    EXPECT_FALSE(bundle.plist("app_config.plist"));
    EXPECT_FALSE(bundle.setting("SettingsStoreKeyText"));
    EXPECT_EQ(bundle.settingString("SettingsStoreKeyText", "fallback"), "fallback");
}

TEST_F(TempBundleTest, PathForResource)
{
    writeFile(resources / "tone.wav", "x");
    writeFile(resources / "en.lproj" / "Localizable.strings", "x");
    writeFile(resources / "README", "x");
    std::filesystem::create_directories(resources / "folder.bundle");
    auto& bundle = Bundle::main();
    struct Case {
        const char* name;
        const char* ext;
        const char* subdirectory;
        std::optional<std::filesystem::path> expected;
    };
    // The extension matches with or without a leading dot. An empty extension matches a file that
    // has none. A file in a subdirectory is found only when that subdirectory is named. A
    // directory is never returned, and an empty name finds nothing.
    const Case cases[] = {
        {"tone", "wav", "", resources / "tone.wav"},
        {"tone", ".wav", "", resources / "tone.wav"},
        {"tone", "mp3", "", std::nullopt},
        {"README", "", "", resources / "README"},
        {"Localizable", "strings", "en.lproj", resources / "en.lproj" / "Localizable.strings"},
        {"Localizable", "strings", "", std::nullopt},
        {"folder", "bundle", "", std::nullopt}, // directories are not resources files
        {"", "wav", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels a failure with the case's name and extension.
        SCOPED_TRACE(std::string(c.name) + "." + c.ext);
        EXPECT_EQ(bundle.pathForResource(c.name, c.ext, c.subdirectory), c.expected);
    }
}

TEST_F(TempBundleTest, WrittenPlistReadsBackWithEveryType)
{
    // Covers each JSON kind once. 9'000'000'000 is larger than 2^32 (about 4.29e9), so it checks
    // 64-bit integers. The text mixes non-ASCII characters with XML-special ones, and the list
    // nests an object inside an array.
    const json value = {
        {"int", 42},
        {"negative", -7},
        {"big", 9'000'000'000LL},
        {"real", 2.5},
        {"yes", true},
        {"text", "中文 & <tags>"},
        {"bytes", json::binary({0x00, 0x01, 0xff})},
        {"list", {1, "two", {{"three", 3}}}},
        {"empty", json::object()},
    };
    const auto path = resources / "written.plist";
    ASSERT_TRUE(Bundle::writePlist(path, value));
    auto xml = Bundle::toXmlPlist(value);
    EXPECT_NE(xml.find("<plist"), std::string::npos);
    // Reading the file back must give a value equal to the one written, for every type in the
    // object.
    EXPECT_EQ(Bundle::readPlist(path), value);
    EXPECT_EQ(Bundle::main().plist("written"), value);
    // writePlist must leave no file of this temporary name next to its target.
    EXPECT_FALSE(std::filesystem::exists(resources / "written.plist.tmp"));
}

TEST_F(TempBundleTest, NullsAreLeftOutOfWrittenPlists)
{
    const auto path = resources / "nulls.plist";
    // A null is dropped from objects and from arrays alike, so the array {1, null, 2} comes back
    // as {1, 2}.
    ASSERT_TRUE(Bundle::writePlist(path, {{"kept", 1}, {"dropped", nullptr}, {"list", {1, nullptr, 2}}}));
    EXPECT_EQ(Bundle::readPlist(path), json({{"kept", 1}, {"list", {1, 2}}}));
}

TEST_F(TempBundleTest, ReadsBinaryPlistsAndDates)
{
    // The plist is built directly with libplist, so the binary read path is tested independently
    // of writePlist.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "server_state", plist_new_uint(2));
    plist_dict_set_item(dict, "when", plist_new_date(10, 500000)); // 2001-01-01T00:00:10.5Z
    char* bin = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates the buffer. It is freed with plist_to_bin_free once the bytes are
    // written to the file.
    plist_to_bin(dict, &bin, &length);
    plist_free(dict);
    writeFile(resources / "binary.plist", std::string_view(bin, length));
    plist_to_bin_free(bin);

    auto read = Bundle::main().plist("binary.plist");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["server_state"], 2);
    // Dates come back as seconds since the Unix epoch. The plist epoch lies 978307200 s after it,
    // so 10.5 s past the plist epoch reads as 978307210.5.
    EXPECT_DOUBLE_EQ((*read)["when"].get<double>(), 978307210.5);
}

TEST_F(TempBundleTest, InfoAndSettingsComeFromTheirFiles)
{
    ASSERT_TRUE(Bundle::writePlist(resources / "Info.plist",
                                   {{"CFBundleIdentifier", "org.example.tool"}, {"CFBundleVersion", 12}}));
    ASSERT_TRUE(Bundle::writePlist(resources / "AppSettings.plist", {{"Key", "value"}, {"Number", 3}}));
    auto& bundle = Bundle::main();
    EXPECT_EQ(bundle.bundleIdentifier(), "org.example.tool");
    // buildVersion() only answers with text, so a numeric CFBundleVersion gives an empty string.
    // infoValue() still returns the raw number.
    EXPECT_EQ(bundle.buildVersion(), ""); // not a text
    EXPECT_EQ(bundle.infoValue("CFBundleVersion"), json(12));
    EXPECT_EQ(bundle.settingString("Key", "x"), "value");
    // settingString falls back for a non-text value in the same way, while setting() returns the
    // number.
    EXPECT_EQ(bundle.settingString("Number", "x"), "x");
    EXPECT_EQ(bundle.setting("Number"), json(3));
}

TEST_F(TempBundleTest, DamagedPlistsReadAsMissing)
{
    // Covers an empty file, plain text, XML cut off mid-dictionary, and a binary header followed
    // by junk.
    const std::pair<const char*, const char*> cases[] = {
        {"empty", ""},
        {"text", "not a plist at all"},
        {"broken xml", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"bad binary", "bplist00\x01\x02\x03"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        writeFile(resources / "bad.plist", content);
        EXPECT_FALSE(Bundle::readPlist(resources / "bad.plist"));
    }
    // A garbage Info.plist reads as absent, so the identifier is empty instead of an error being
    // raised.
    writeFile(resources / "Info.plist", "garbage");
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "");
}
