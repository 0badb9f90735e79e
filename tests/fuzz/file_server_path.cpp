// Request paths as a peer sends them to the robotic file server: the path is percent-decoded as the
// HTTP layer does, then the connection decides which file it names. Whatever arrives, the answer is
// nothing or a regular file whose real location lies in Documents/RoboticFile.
#include "app/station/ZQHttpConnection.h"
#include "host/net/Url.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Tree {
    std::filesystem::path documents;
    std::filesystem::path served;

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
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tree tree;
    static const ZQHttpConnection connection(tree.documents);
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
    return 0;
}
