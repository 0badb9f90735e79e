/*
 * Tests ZQDownloader against the stub server. A fetch lands in the caches directory and reports
 * through log lines. A file already at the destination is left in place. An unreachable host fails
 * without leaving a file. suggestedFilename keeps names taken from URLs and Content-Disposition
 * inside the target directory. Outcomes are seen only through captured log text, so each download
 * pumps the run loop until its line appears.
 */
#include "tests/app/core/CoreTestSupport.h"
#include "tests/support/StubTest.h"

#include "app/request/ZQDownloader.h"
#include "host/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

// Fixture over StubTest, which supplies the env and server members used here: the run loop, the
// container directories and the local stub server.
class DownloaderTest : public testsupport::StubTest {
protected:
    std::filesystem::path caches() const { return env.container().caches(); }

    // Downloads and waits (real time) for the outcome's log line.
    void download(core_test::LogCapture& capture, const std::string& url, const std::string& line)
    {
        // The shared_ptr is dropped at once, so the wait below passes only if the download keeps
        // running after the caller lets go of it.
        std::make_shared<ZQDownloader>()->download(url);
        // runUntil pumps the run loop until the predicate holds or 20 seconds pass. On timeout it
        // prints the captured text to show what was logged instead.
        ASSERT_TRUE(env.runUntil([&] { return capture.contains(line); }, host::Seconds(20))) << capture.text();
    }
};

TEST_F(DownloaderTest, FetchesIntoCachesAndNeverReplacesAFile)
{
    core_test::LogCapture capture;
    download(capture, server->url() + "/health", "download success : health");
    EXPECT_TRUE(capture.contains("download: " + server->url() + "/health"));
    std::ifstream in(caches() / "health");
    std::string first((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(first.find("\"status\""), std::string::npos);

    // Overwriting the cached file with known text lets the second download prove that an existing
    // file is not replaced, which is reported as a moveError line.
    std::ofstream(caches() / "health", std::ios::trunc) << "kept";
    // Cleared so the earlier success line cannot satisfy the next wait.
    capture.clear();
    download(capture, server->url() + "/health", "moveError : ");
    std::ifstream again(caches() / "health");
    std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "kept");
}

TEST_F(DownloaderTest, AnUnreachableUrlEndsInFailure)
{
    core_test::LogCapture capture;
    auto url = server->url();
    // The URL is read before stopping, which leaves an address with nothing listening.
    server->stop();
    download(capture, url + "/photo.jpg", "download fail : ");
    EXPECT_FALSE(std::filesystem::exists(caches() / "photo.jpg"));
}

TEST(DownloaderNameTest, SuggestedNamesStayInsideTheDirectory)
{
    struct Case {
        std::string url;
        std::optional<std::string> disposition;
        std::string expected;
    };
    // Each row traces one naming rule. Percent escapes are decoded and the query is dropped, so
    // a%20b.jpg?x=1 gives "a b.jpg". An empty last segment falls back to "download". A disposition
    // name with ../ keeps only its last component, "passwd". An unquoted filename is accepted as
    // is. %2e%2e decodes to "..", so it also falls back to "download".
    for (const auto& c : std::vector<Case>{
             {"http://h/RoboticFile/a%20b.jpg?x=1", std::nullopt, "a b.jpg"},
             {"http://h/", std::nullopt, "download"},
             {"http://h/x", std::string("attachment; filename=\"../../etc/passwd\""), "passwd"},
             {"http://h/x", std::string("attachment; filename=rec.m4a"), "rec.m4a"},
             {"http://h/%2e%2e", std::nullopt, "download"},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ZQDownloader::suggestedFilename(c.url, c.disposition), c.expected);
    }
}

} // namespace
