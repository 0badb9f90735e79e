/*
 * Tests the UUID helpers. Generated strings must be 36 upper-case hex characters with hyphens at
 * 8, 13, 18 and 23, version digit 4 and a variant digit of 8–B, and be accepted by the validator.
 * They must also be unique over 5000 draws, with leading groups that vary. toString formats 16
 * bytes in order, and isValidString accepts either case but demands hyphens, exact length and hex
 * digits.
 */
#include "host/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using host::Uuid;

TEST(UuidTest, GeneratesUpperCaseVersion4Texts)
{
    for (int i = 0; i < 200; ++i) {
        const std::string text = Uuid::generateString();
        SCOPED_TRACE(text);
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char c = text[k];
            // These positions are the hyphens of the 8-4-4-4-12 grouping.
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(c, '-');
            else
                EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << "at " << k;
        }
        // Index 14 is the first digit of the third group and index 19 the first digit of the
        // fourth.
        EXPECT_EQ(text[14], '4');                                 // version
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos); // RFC 4122 variant
        EXPECT_TRUE(Uuid::isValidString(text));
    }
}

TEST(UuidTest, TextsAreUniqueAndBitsVary)
{
    std::set<std::string> seen;
    std::set<std::string> firstGroups;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = Uuid::generateString();
        seen.insert(text);
        firstGroups.insert(text.substr(0, 8));
    }
    EXPECT_EQ(seen.size(), 5000u);
    // Not a counter or a clock: the leading group differs almost every time too.
    EXPECT_GT(firstGroups.size(), 4990u);
}

TEST(UuidTest, FormatsBytes)
{
    const Uuid::Bytes bytes = {0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A, 0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
    // The bytes appear in order as upper-case hex, split 4-2-2-2-6.
    EXPECT_EQ(Uuid::toString(bytes), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(UuidTest, RecognisesTheTextForm)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC_0C247A3E6E5F", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Uuid::isValidString(c.text), c.valid);
    }
}

} // namespace
