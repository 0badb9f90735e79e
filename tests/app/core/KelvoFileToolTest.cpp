/*
 * Checks that KelvoFileTool stores JSON under a bare file name in the caches directory of the
 * scoped app environment. It also checks that the data reads back whole, by a top-level key, or as
 * raw text, and that failures give empty results.
 */
#include "app/core/KelvoFileTool.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "tests/app/core/CoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(KelvoFileToolTest, JsonFilesInTheCachesDirectory)
{
    host::ScopedAppEnvironment env;
    const json codes = {{"data", {{{"code", "WIFI"}}}}, {"count", 1}};
    ASSERT_TRUE(KelvoFileTool::saveToFile("NEED_TEST_APPCODE_LIST", codes));
    EXPECT_TRUE(host::FileManager::fileExists(env.container().caches() / "NEED_TEST_APPCODE_LIST"));
    // An empty key and no key both return the whole document; a key returns that member; a missing
    // key or a missing file returns nothing.
    EXPECT_EQ(KelvoFileTool::getDataFromFilePath("NEED_TEST_APPCODE_LIST", ""), codes);
    EXPECT_EQ(KelvoFileTool::getDataFromFilePath("NEED_TEST_APPCODE_LIST", std::nullopt), codes);
    EXPECT_EQ(KelvoFileTool::getDataFromFilePath("NEED_TEST_APPCODE_LIST", "count"), json(1));
    EXPECT_FALSE(KelvoFileTool::getDataFromFilePath("NEED_TEST_APPCODE_LIST", "missing"));
    EXPECT_FALSE(KelvoFileTool::getDataFromFilePath("never-written", ""));
    // The byte 0xff alone is not valid UTF-8, so serialising this value fails and saveToFile
    // reports false.
    EXPECT_FALSE(KelvoFileTool::saveToFile("bad", json("\xff")));

    // A top-level fragment reads back too.
    ASSERT_TRUE(KelvoFileTool::saveStringToFile("fragment", "42"));
    EXPECT_EQ(KelvoFileTool::getDataFromFilePath("fragment", ""), json(42));
    EXPECT_EQ(KelvoFileTool::getJsonStringFromFilePath("fragment"), "42");

    // Log output is recorded while the capture is in scope; a failed read logs the given message
    // prefix.
    core_test::LogCapture log;
    EXPECT_FALSE(KelvoFileTool::getJsonStringFromFilePath("never-written"));
    EXPECT_TRUE(log.contains("获取文件失败："));
}

} // namespace
