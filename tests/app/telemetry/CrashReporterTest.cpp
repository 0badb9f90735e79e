/*
 * Checks that ZQCrashReporter::recordCrash still writes a readable JSON record when the
 * exception's reason and its stack frames hold bytes that are not valid UTF-8. Each bad byte comes
 * back in the stored record as the UTF-8 replacement character.
 */
#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQUncaughtExceptionHandler.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(CrashReporterTest, AReasonWithBytesThatAreNotUtf8IsStillRecorded)
{
    host::ScopedAppEnvironment env;
    ZQExceptionInfo info;
    info.name = "nlohmann::json_abi::detail::parse_error";
    // A parser's what() quotes the bytes it stopped at.
    info.reason = std::string("syntax error; last read: '\"\xFF'");
    // A lone UTF-8 lead byte with no continuation byte, a second kind of invalid sequence after
    // the stray byte in the reason.
    info.callStack = {"frame \xC3"};
    std::filesystem::path path;
    ASSERT_NO_THROW(path = ZQCrashReporter::shared().recordCrash(info));
    auto text = host::FileManager::readString(path);
    ASSERT_TRUE(text);
    // Parsing with exceptions off turns a record that is not valid JSON into a discarded value,
    // which fails is_object instead of throwing.
    auto record = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["exception"]["value"], "syntax error; last read: '\"\xEF\xBF\xBD'");
    EXPECT_EQ(record["exception"]["stacktrace"][0], "frame \xEF\xBF\xBD");
}

} // namespace
