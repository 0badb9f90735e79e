/*
 * Compresses one file into a new zip archive with minizip, naming the entry after the source file
 * and dating it with the current local time. Any failure leaves no archive behind and returns a
 * numbered error.
 */
#include "app/telemetry/ZQLogArchive.h"

#include <minizip/zip.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

host::ErrorOr<void> ZQLogArchive::packFile(const std::filesystem::path& source, const std::filesystem::path& archive)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return host::Error{-1, "cannot read " + source.filename().string()};

    std::error_code ignored;
    // Removes an old archive first so the create mode starts from an empty file.
    std::filesystem::remove(archive, ignored);
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return host::Error{-2, "cannot create the archive"};

    zip_fileinfo info{};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // minizip wants the full year, while tm_mon stays 0-based as in std::tm.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);

    bool ok = zipOpenNewFileInZip64(zip, source.filename().string().c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
    std::vector<char> buffer(64 * 1024);
    // Copies in 64 KiB chunks; a 150 KiB file goes as 64, 64 and 22 KiB, and gcount still counts
    // the last partial read.
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto count = in.gcount();
        if (count > 0)
            ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(count)) == ZIP_OK;
    }
    if (ok)
        ok = zipCloseFileInZip(zip) == ZIP_OK;
    bool closed = zipClose(zip, nullptr) == ZIP_OK;
    if (!ok || !closed) {
        std::filesystem::remove(archive, ignored);
        return host::Error{-3, closed ? "cannot write the archive" : "cannot close the archive"};
    }
    return {};
}
