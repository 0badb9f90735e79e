// The registry dump: how each kind of property is written, the tree's shape, and that any refusal of
// the registry ends the dump with no tree and one line on the standard error stream.
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/TqmIOKitDumper.h"
#include "host/device/Handset.h"
#include "host/device/RegistryValue.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/TextEncoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using host::device::RegistryValue;
using nlohmann::json;

// Each int is narrowed to one byte, so the tables can write bytes as plain literals.
RegistryValue bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return RegistryValue::data(std::move(out));
}

class RegistryDumperTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    // Merges a patch into the current handset; a rejected patch records a fatal failure with its
    // reason and returns from the helper.
    void apply(const json& patch)
    {
        auto applied = host::device::Handset::current().apply(patch);
        ASSERT_TRUE(applied.ok()) << applied.error().reason;
    }
    // The profile file is looked up by name in the same directory as the default profile.
    void useProfile(const char* name)
    {
        auto installed =
            host::device::Handset::installProfile(host::device::defaultProfilePath().parent_path() / name);
        ASSERT_TRUE(installed.ok()) << installed.error().reason;
    }
};

TEST_F(RegistryDumperTest, EachKindOfPropertyAsText)
{
    // Each row pairs a value with its expected text. For example, a b 0 c d splits at the inner
    // zero into two quoted runs, while a 0x01 b c has a control byte and turns hexadecimal. Four
    // printable bytes allow one symbol byte, so cafe plus 0x8e stays text, while ab plus 0x8e does
    // not. Reals print as <Nan>. Containers render recursively, with entries joined by commas and
    // no spaces.
    const std::pair<RegistryValue, const char*> rows[] = {
        {RegistryValue::boolean(true), "Yes"},
        {RegistryValue::boolean(false), "No"},
        {RegistryValue::string("AppleARMIO"), "AppleARMIO"},
        {RegistryValue::string("Caf\u00e9 \u2122"), "Caf\u00e9 \u2122"},
        // A character that Mac OS Roman lacks empties the whole text.
        {RegistryValue::string("\u82af\u7247"), ""},
        {RegistryValue::integer(-42), "-42"},
        {RegistryValue::integer(9223372036854775807LL), "9223372036854775807"},
        {RegistryValue::real(1.5), "<Nan>"},
        // Data: one printable byte is still hexadecimal; text runs in quotes; zero padding ends it.
        {bytes({0x41}), "<41>"},
        {bytes({'a', 'b', 'c', 0, 0, 0}), "<\"abc\">"},
        {bytes({'a', 'b', 0, 'c', 'd'}), "<\"ab\",\"cd\">"},
        {bytes({'A', '1', '2', '3', '4', 0, 0, 0}), "<\"A1234\">"},
        {bytes({'a', 0x01, 'b', 'c'}), "<61016263>"},
        {bytes({0x0a, 0x1b, 0x00}), "<0a1b00>"},
        {bytes({}), "<>"},
        // Padding is zeros to the end: bytes after it make the data hexadecimal.
        {bytes({0, 0, 'a', 'b'}), "<00006162>"},
        {bytes({'a', 'b', 0, 0, 'c'}), "<6162000063>"},
        // Symbol bytes: at most one per four printable bytes, written as their Mac OS Roman characters.
        {bytes({'c', 'a', 'f', 'e', 0x8e, 0}), "<\"cafe\u00e9\">"},
        {bytes({'a', 'b', 0x8e, 0}), "<61628e00>"},
        {bytes({'a', 'b', 'c', 'd', 0xff}), "<61626364ff>"},
        {RegistryValue::array({RegistryValue::dictionary({"a"}, {RegistryValue::integer(1)})}), "({a = 1})"},
        {RegistryValue::array({RegistryValue::integer(1), RegistryValue::string("x"), RegistryValue::boolean(true)}),
         "(1,x,Yes)"},
        {RegistryValue::set({RegistryValue::integer(2), RegistryValue::integer(3)}), "[2,3]"},
        {RegistryValue::dictionary({"k", "l"}, {bytes({0x01, 0x02}), RegistryValue::array({})}), "{k = <0102>,l = ()}"},
        {RegistryValue::unknown(), "<unknown object>"},
    };
    // Every rendering must also be valid UTF-8, the Mac OS Roman conversions included.
    for (const auto& [value, text] : rows) {
        SCOPED_TRACE(text);
        const std::string rendered = TqmIOKitDumper::renderValue(value);
        EXPECT_EQ(rendered, text);
        EXPECT_TRUE(host::TextEncoding::isValidUtf8(rendered));
    }
}

TEST_F(RegistryDumperTest, TheTreeInRegistryOrder)
{
    // The default profile: the board under the root, its children in order, every property collected.
    auto root = TqmIOKitDumper().dumpIOKitTree();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(root->parent(), nullptr);
    ASSERT_FALSE(root->children().empty());
    auto board = root->children().front();
    EXPECT_EQ(board->name(), "N104AP");
    EXPECT_EQ(board->parent(), root);
    // Each property line is name = rendered value; a value that cannot be serialised is written as
    // a message instead, as IOBusyInterest shows.
    const auto& lines = board->properties();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "compatible = <\"N104AP\",\"iPhone12,1\",\"AppleARM\">");
    EXPECT_EQ(lines[2], "regulatory-model-number = <\"A2223\">");
    EXPECT_EQ(lines[6], "AAPL,phandle = 1");
    EXPECT_EQ(lines[7], "IOBusyInterest = IOCommand is not serializable");
    ASSERT_GE(board->children().size(), 2u);
    EXPECT_EQ(board->children()[0]->name(), "cpus");
    EXPECT_EQ(board->children()[0]->children()[1]->properties(),
              (std::vector<std::string>{"state = <\"running\">", "cpu-id = <01000000>"}));
    EXPECT_EQ(board->children()[1]->name(), "arm-io");
    // A plain dump leaves the search count at zero and the match lists empty.
    EXPECT_EQ(board->searchCount(), 0);
    EXPECT_TRUE(board->matchingProperties().empty());
    EXPECT_TRUE(board->matchedChildren().empty());

    // A root with an empty children list gives a tree with no children, not a failed dump.
    apply({{"registry", {{"name", "Root"}, {"children", json::array()}}}});
    root = TqmIOKitDumper().dumpIOKitTree();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->children().empty());
}

TEST_F(RegistryDumperTest, AnEntryWithoutANameIsDroppedWithItsSubtree)
{
    // The unnamed first child is dropped together with its child lost; its named sibling survives.
    apply({{"registry",
            {{"name", "Root"},
             {"children",
              {{{"name", nullptr}, {"children", {{{"name", "lost"}}}}},
               {{"name", "kept"}, {"properties", {{"a", 1}}}}}}}}});
    auto root = TqmIOKitDumper().dumpIOKitTree();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0]->name(), "kept");
}

TEST_F(RegistryDumperTest, AnyRefusalEndsTheDumpWithoutATree)
{
    // Builds a registry in which the refusing node sits under cpus, two levels below the board
    // that holds the regulatory number; that number carries a trailing zero, yet reads back as
    // A2223.
    auto deep = [](const json& refusing) {
        return json{{"registry",
                     {{"name", "Root"},
                      {"children",
                       {{{"name", "board"},
                         {"properties", {{"regulatory-model-number", {{"$text", "A2223\u0000"}}}}},
                         {"children", {{{"name", "cpus"}, {"children", {refusing}}}}}}}}}}};
    };
    struct Row {
        const char* name;
        json patch;
        const char* line;
    };
    // Each row gives the single line expected on the standard error stream; properties that are
    // not a dictionary give an empty message between the prefix and the period.
    const Row rows[] = {
        {"no registry", {{"registry", nullptr}}, "ioreg: error: can't obtain I/O Kit's root service.\n"},
        {"children refused deep down", deep({{"name", "cpu0"}, {"childrenReadable", false}}),
         "ioreg: error: can't obtain children.\n"},
        {"properties refused", deep({{"name", "cpu0"}, {"propertiesReadable", false}}),
         "ioreg: error: can't obtain properties.\n"},
        {"properties not a dictionary", deep({{"name", "cpu0"}, {"properties", json::array({1, 2})}}),
         "ioreg: error: .\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        apply(row.patch);
        ::testing::internal::CaptureStderr();
        // The dump returns null rather than a partial tree.
        auto root = TqmIOKitDumper().dumpIOKitTree();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(err, row.line);
        // The regulatory number of the board above the refusal is lost with the tree.
        ::testing::internal::CaptureStderr();
        // modelOfA fails along with the dump, returning an empty string; its own error line is
        // captured and thrown away.
        EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "");
        ::testing::internal::GetCapturedStderr();
    }
    // The process goes on: a registry that answers again is dumped.
    apply(deep({{"name", "cpu0"}}));
    EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "A2223");
}

TEST_F(RegistryDumperTest, RegulatoryNumberOfTheShippedProfiles)
{
    // The default profile gives A2223; sparse.json makes the dump fail the same way as a missing
    // registry.
    EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "A2223");
    useProfile("sparse.json");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KelvoHardwareInfo::modelOfA(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ioreg: error: can't obtain I/O Kit's root service.\n");
}

} // namespace
