/*
 * Tests FileManager's static file operations: creating directories, sorted listings, atomic
 * writes, reads, removal, moves, copies, size, and modification time. Error results are checked
 * through the optional std::error_code argument. Each test runs inside a fresh app environment and
 * works under a directory in its container's tmp, which SetUp creates.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using host::FileManager;
namespace fs = std::filesystem;

class FileManagerTest : public testing::Test {
protected:
    // env must be declared before root, because members are built in declaration order and root's
    // initializer calls env.container().
    host::ScopedAppEnvironment env;
    fs::path root = env.container().tmp() / "fm";

    // An ASSERT in SetUp stops the test before its body runs if the root cannot be created.
    void SetUp() override { ASSERT_TRUE(FileManager::createDirectory(root)); }

    // Creates the parent directories, then writes the file atomically. It uses EXPECT, since
    // gtest's ASSERT macros can only be used in functions returning void.
    fs::path put(const fs::path& relative, std::string_view contents)
    {
        const fs::path path = root / relative;
        EXPECT_TRUE(FileManager::createDirectory(path.parent_path()));
        EXPECT_TRUE(FileManager::writeAtomically(path, contents));
        return path;
    }
};

TEST_F(FileManagerTest, CreatesNestedDirectoriesIdempotently)
{
    const fs::path deep = root / "a" / "b" / "c";
    EXPECT_TRUE(FileManager::createDirectory(deep));
    // Creating a directory that already exists counts as success.
    EXPECT_TRUE(FileManager::createDirectory(deep));
    EXPECT_TRUE(FileManager::isDirectory(deep));

    const fs::path file = put("plain", "x");
    std::error_code error;
    // Fails, and sets the error, both on an existing file and on a path beneath a file.
    EXPECT_FALSE(FileManager::createDirectory(file, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(FileManager::createDirectory(file / "below", &error));
    EXPECT_TRUE(error);
}

TEST_F(FileManagerTest, ListsNamesSorted)
{
    put("b.txt", "");
    put(".hidden", "");
    put("a.txt", "");
    FileManager::createDirectory(root / "dir");
    // Names are sorted by byte value, so the dot file comes first. Directories are listed as well.
    EXPECT_EQ(FileManager::contentsOfDirectory(root), (std::vector<std::string>{".hidden", "a.txt", "b.txt", "dir"}));

    std::error_code error;
    EXPECT_TRUE(FileManager::contentsOfDirectory(root / "missing", &error).empty());
    // A missing directory gives an empty list, with the error set to no_such_file_or_directory.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileManagerTest, AtomicWriteReplacesContentsAndLeavesNoTemporaryFile)
{
    const fs::path path = root / "settings.json";
    // A long first version followed by a shorter one checks that no tail of the old contents
    // survives.
    ASSERT_TRUE(FileManager::writeAtomically(path, "first version, rather long"));
    ASSERT_TRUE(FileManager::writeAtomically(path, "second"));
    EXPECT_EQ(FileManager::readString(path), "second");
    // Only the target remains afterwards: no temporary file is left in the directory.
    EXPECT_EQ(FileManager::contentsOfDirectory(root), std::vector<std::string>{"settings.json"});

    // An existing file keeps its permissions.
    ::chmod(path.c_str(), 0600);
    // Rewriting after chmod checks that the file's 0600 mode is kept.
    ASSERT_TRUE(FileManager::writeAtomically(path, "third"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Binary data with NUL bytes survives.
    const std::string binary("\0\x01\xFF\0end", 7);
    ASSERT_TRUE(FileManager::writeAtomically(path, binary));
    EXPECT_EQ(FileManager::readString(path), binary);
}

TEST_F(FileManagerTest, FailedAtomicWritesLeaveNothingBehind)
{
    FileManager::createDirectory(root / "adir");
    std::error_code error;
    EXPECT_FALSE(FileManager::writeAtomically(root / "adir", "x", &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(FileManager::writeAtomically(root / "missing" / "file", "x", &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(FileManager::contentsOfDirectory(root), std::vector<std::string>{"adir"});
    EXPECT_TRUE(FileManager::contentsOfDirectory(root / "adir").empty());
}

TEST_F(FileManagerTest, ReadingMissingOrUnreadableItems)
{
    std::error_code error;
    EXPECT_EQ(FileManager::readString(root / "missing", &error), std::nullopt);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // Reading a directory fails with is_a_directory rather than returning data.
    EXPECT_EQ(FileManager::readData(root, &error), std::nullopt);
    EXPECT_EQ(error, std::errc::is_a_directory);

    const fs::path empty = put("empty", "");
    // An empty file reads as an empty vector, not as nothing, and it clears the error.
    EXPECT_EQ(FileManager::readData(empty, &error), std::vector<std::uint8_t>{});
    EXPECT_FALSE(error);
    EXPECT_EQ(FileManager::readData(put("bytes", "AB")), (std::vector<std::uint8_t>{'A', 'B'}));
}

TEST_F(FileManagerTest, RemovesFilesAndTrees)
{
    const fs::path file = put("one", "1");
    put("tree/a/b", "2");
    put("tree/c", "3");
    EXPECT_TRUE(FileManager::removeItem(file));
    EXPECT_FALSE(FileManager::fileExists(file));
    EXPECT_TRUE(FileManager::removeItem(root / "tree"));
    EXPECT_FALSE(FileManager::fileExists(root / "tree"));

    std::error_code error;
    // Removing an item that is already gone fails with no_such_file_or_directory.
    EXPECT_FALSE(FileManager::removeItem(root / "tree", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileManagerTest, MoveRefusesToOverwrite)
{
    const fs::path from = put("from", "source");
    const fs::path to = put("to", "target");
    std::error_code error;
    // A move onto an existing path fails with file_exists and leaves both files unchanged.
    EXPECT_FALSE(FileManager::moveItem(from, to, &error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(FileManager::readString(from), "source");
    EXPECT_EQ(FileManager::readString(to), "target");

    EXPECT_TRUE(FileManager::moveItem(from, root / "moved"));
    EXPECT_FALSE(FileManager::fileExists(from));
    EXPECT_EQ(FileManager::readString(root / "moved"), "source");

    EXPECT_FALSE(FileManager::moveItem(root / "missing", root / "elsewhere", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileManagerTest, CopiesFilesAndTrees)
{
    const fs::path file = put("file", "data");
    put("tree/a/b", "deep");
    EXPECT_TRUE(FileManager::copyItem(file, root / "copy"));
    EXPECT_EQ(FileManager::readString(root / "copy"), "data");
    EXPECT_EQ(FileManager::readString(file), "data");

    EXPECT_TRUE(FileManager::copyItem(root / "tree", root / "tree2"));
    EXPECT_EQ(FileManager::readString(root / "tree2" / "a" / "b"), "deep");

    std::error_code error;
    // A copy onto an existing path fails with file_exists. A copy from a missing source fails and
    // creates nothing.
    EXPECT_FALSE(FileManager::copyItem(file, root / "copy", &error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_FALSE(FileManager::copyItem(root / "missing", root / "copy2", &error));
    EXPECT_FALSE(FileManager::fileExists(root / "copy2"));
}

TEST_F(FileManagerTest, SizeAndModificationDate)
{
    const fs::path file = put("sized", "12345");
    EXPECT_EQ(FileManager::fileSize(file), 5u);
    EXPECT_EQ(FileManager::fileSize(root / "missing"), std::nullopt);

    // 2021-01-01 00:00:00.5 UTC
    const timespec times[2] = {{1609459200, 500000000}, {1609459200, 500000000}};
    // utimensat sets the access and modification times to the nanosecond. The expected value,
    // 1609459200 s plus 500 ms, checks that the sub-second part is kept.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto expected = std::chrono::system_clock::time_point(std::chrono::milliseconds(1609459200500));
    EXPECT_EQ(FileManager::modificationDate(file), expected);
    EXPECT_EQ(FileManager::modificationDate(root / "missing"), std::nullopt);
}

} // namespace
