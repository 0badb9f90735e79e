/*
 * Support for the log tests, built on the stub environment. The fixture seeds a product id before
 * each test and filters the stub server's request log down to storage PUTs of zipped logs and to
 * webhook posts. It waits on the environment for an upload callback and lists zip files under the
 * container's home. readZip turns an uploaded archive's bytes back into named entries by writing
 * them to a scratch file and walking it with minizip. UploadOutcome keeps what the log manager's
 * completion reported, so a test can wait on its called flag.
 */
#pragma once
// The stub environment of the log tests, with a readable zip archive helper.
#include "tests/support/StubTest.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/telemetry/ZQLogManager.h"

#include <minizip/unzip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace logtest {

// One archive member: its stored name and its decompressed bytes, held in a std::string so
// embedded NUL bytes survive.
struct ZipEntry {
    std::string name;
    std::string content;
};

// The entries of a zip archive given as bytes; empty when it cannot be read.
inline std::vector<ZipEntry> readZip(const std::string& bytes, const std::filesystem::path& scratch)
{
    {
        // minizip opens archives by path, so the bytes go to the scratch file first. The inner
        // scope closes the stream so the data is on disk before unzOpen64 reads it, and truncation
        // lets one scratch path be reused.
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(scratch.c_str());
    // Bytes that minizip cannot open as an archive give the empty vector.
    if (!zip)
        return entries;
    // The walk ends as soon as unzGoToNextFile returns anything but UNZ_OK, which happens after
    // the last member.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        // A failed info read stops the walk; the entries gathered so far are still returned.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ZipEntry entry{name, {}};
        // A member that cannot be opened is still listed, with empty content.
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[8192];
            int read = 0;
            // Reads in 8 KiB chunks until unzReadCurrentFile returns 0 at the end or a negative
            // error; in both cases the content read so far is kept.
            while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                entry.content.append(buffer, static_cast<std::size_t>(read));
            unzCloseCurrentFile(zip);
        }
        entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return entries;
}

// What one log upload reported.
struct UploadOutcome {
    // Set by the callback, so waitFor can poll it.
    bool called = false;
    std::optional<std::string> url;
    std::optional<std::string> message;

    // The callback captures this, so the outcome must outlive the upload that calls it; a second
    // call overwrites url and message.
    ZQLogManager::Completion completion()
    {
        return [this](std::optional<std::string> u, std::optional<std::string> m) {
            called = true;
            url = std::move(u);
            message = std::move(m);
        };
    }
};

class LogStubTest : public testsupport::StubTest {
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        // Runs after the base SetUp, so every log test starts with this product id in the
        // settings.
        Util::enSaveForKeyWithIntValue("product_id", 10086);
    }

    // The stub's storage puts of zipped logs.
    std::vector<stub::LoggedRequest> logPuts() const
    {
        // A substring test anywhere in the path, so any PUT whose path contains the storage prefix
        // counts; the order is the order the stub logged them.
        std::vector<stub::LoggedRequest> out;
        for (const auto& entry : server->requestLog().entries())
            if (entry.method == "PUT" && entry.path.find("/apps/inspection-log/") != std::string::npos)
                out.push_back(entry);
        return out;
    }

    std::vector<stub::LoggedRequest> webhookPosts() const
    {
        std::vector<stub::LoggedRequest> out;
        for (const auto& entry : server->requestLog().entries())
            if (entry.path.rfind("/open-apis/bot/v2/hook/", 0) == 0)
                out.push_back(entry);
        return out;
    }

    bool waitFor(UploadOutcome& outcome)
    {
        // Runs the environment until the completion has fired or the 30-second limit passes; false
        // means it never fired.
        return env.runUntil([&] { return outcome.called; }, host::Seconds(30));
    }

    // Files whose name ends in ".zip" anywhere in the container.
    std::vector<std::filesystem::path> zipsInContainer() const
    {
        std::vector<std::filesystem::path> out;
        std::error_code error;
        // The error_code overloads keep a missing home from throwing: on failure the iterator
        // becomes the end iterator and the result is empty.
        for (auto it = std::filesystem::recursive_directory_iterator(env.container().home(), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == ".zip")
                out.push_back(it->path());
        return out;
    }
};

} // namespace logtest
