// Request paths as a peer sends them to the robotic file server: the path is percent-decoded as the
// HTTP layer does, then the connection decides which file it names. Whatever arrives, the answer is
// nothing or a regular file whose real location lies in Documents/RoboticFile, and the descriptor a
// response sends from is one of those files.
#include "app/station/ZQHttpConnection.h"
#include "host/foundation/Log.h"
#include "host/net/Url.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

struct Tree {
    std::filesystem::path documents;
    std::filesystem::path served;
    // (device, inode) of every regular file in the folder.
    std::set<std::pair<dev_t, ino_t>> servable;

    Tree()
    {
        auto home = std::filesystem::temp_directory_path() / ("fuzz-file-server-" + std::to_string(::getpid()));
        documents = home / "Documents";
        served = documents / "RoboticFile";
        std::filesystem::create_directories(served / "sub");
        std::ofstream(served / "1700000000000.jpg") << "jpg";
        std::ofstream(served / "sub" / "a.mp4") << "mp4";
        std::ofstream(documents / "secret.txt") << "not served";
        std::ofstream(home / "outside.txt") << "not served";
        std::error_code ec;
        std::filesystem::create_symlink(home / "outside.txt", served / "link.txt", ec);
        std::filesystem::create_directory_symlink(home, served / "up", ec);
        served = std::filesystem::canonical(served);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(served))
            if (entry.is_regular_file() && !entry.is_symlink()) {
                struct stat info {};
                if (::lstat(entry.path().c_str(), &info) == 0)
                    servable.insert({info.st_dev, info.st_ino});
            }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tree tree;
    static const ZQHttpConnection connection(tree.documents);
    // Each request logs its lines; a run of millions has no use for them.
    static const bool quiet = [] {
        host::Logger::current().removeConsoleSink();
        return true;
    }();
    (void)quiet;
    std::string raw(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : {raw, host::net::percentDecode(raw).value_or(raw)}) {
        auto file = connection.servedFile(path);
        if (!file)
            continue;
        std::error_code ec;
        auto real = std::filesystem::canonical(*file, ec);
        if (ec || !std::filesystem::is_regular_file(real))
            std::abort();
        auto relative = real.lexically_relative(tree.served);
        if (relative.empty() || *relative.begin() == "..")
            std::abort();
    }
    for (const std::string& path : {raw, host::net::percentDecode(raw).value_or(raw)}) {
        auto response = connection.httpResponseForMethod("GET", path);
        if (!response || !response->openFile)
            continue;
        struct stat info {};
        if (::fstat(response->openFile->fd(), &info) != 0 || !tree.servable.count({info.st_dev, info.st_ino}))
            std::abort();
    }
    return 0;
}
