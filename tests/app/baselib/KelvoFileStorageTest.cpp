/*
 * Tests the file-backed text storage and the file manager's path helpers inside a scoped app
 * container. It covers saving and reading back, reopening the same file, refusing names that would
 * leave the storage directory, and creating files and folders only under the container's own
 * directories. Each test gets a fresh container through the fixture's environment member, so files
 * written by one test never reach another.
 */
#include "app/baselib/KelvoFileManager.h"
#include "app/baselib/KelvoFileStorage.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"

#include <gtest/gtest.h>

namespace {

class KelvoFileStorageTest : public ::testing::Test {
protected:
    // Every expected path below is built from this container, so tests compare against its home,
    // tmp, caches and documents directories rather than fixed strings.
    host::ScopedAppEnvironment env;
};

TEST_F(KelvoFileStorageTest, RoundTrips)
{
    auto storage = KelvoFileStorage::initWithfile("ZQCertifyCache.txt");
    ASSERT_TRUE(storage);
    // The storage path is the storage directory, a slash and the given name; the directory itself
    // is the container's documents folder plus "/storage".
    EXPECT_EQ(storage->storagePath(), KelvoFileStorage::storageDirectory() + "/ZQCertifyCache.txt");
    EXPECT_EQ(KelvoFileStorage::storageDirectory(), env.container().documents().string() + "/storage");
    // Opening a name that does not exist yet creates the file with no content, so the first read
    // gives an empty string.
    EXPECT_EQ(storage->readData(), "") << "created empty";

    const std::string archive = R"({"sim":[{"page":1}],"note":"中文"})";
    EXPECT_TRUE(storage->saveData(archive));
    EXPECT_EQ(storage->readData(), archive);
    // An empty string and nullopt are both refused with false, and the earlier archive stays
    // unchanged in the file.
    EXPECT_FALSE(storage->saveData(""));
    EXPECT_FALSE(storage->saveData(std::nullopt));
    EXPECT_EQ(storage->readData(), archive) << "an empty text writes nothing";

    // Opened again (after a restart, or as a per-report copy found in the directory).
    auto again = KelvoFileStorage::initWithfile("ZQCertifyCache.txt");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readData(), archive);
    // Equality is judged by the file the two storages point at, not by which object was opened
    // first.
    EXPECT_TRUE(again->isEqual(*storage)) << "storages of one file are equal models";
    auto names = KelvoFileManager::filesInDirectory(KelvoFileStorage::storageDirectory());
    ASSERT_TRUE(names);
    // Opening the same name again finds the existing file instead of adding a second one, so the
    // directory lists exactly one name.
    EXPECT_EQ(*names, (std::vector<std::string>{"ZQCertifyCache.txt"}));

    EXPECT_TRUE(storage->clear());
    EXPECT_EQ(storage->readData(), "");
}

TEST_F(KelvoFileStorageTest, NamesThatLeaveTheDirectoryAreRefused)
{
    // Names with a separator, a dot component or no characters at all are each rejected at
    // creation, so none of them can reach a path outside the storage directory.
    for (const char* name : {"../escape.txt", "a/b.txt", "..", "", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(KelvoFileStorage::initWithfile(name));
    }
    // Besides the refusal, nothing was written one level up in documents.
    EXPECT_FALSE(host::FileManager::fileExists(env.container().documents() / "escape.txt"));
}

TEST_F(KelvoFileStorageTest, FileManagerPathsAndCreation)
{
    EXPECT_EQ(KelvoFileManager::rootPath(), env.container().home().string());
    EXPECT_EQ(KelvoFileManager::tmpPath(), env.container().tmp().string());
    EXPECT_EQ(KelvoFileManager::caChePath(), env.container().caches().string());
    EXPECT_EQ(KelvoFileManager::documentsPath(), env.container().documents().string());

    const std::string path = KelvoFileManager::tmpPath() + "/a/b.jpeg";
    // The missing parent folder "a" is created along the way, and the call returns the path it
    // made.
    EXPECT_EQ(KelvoFileManager::createFile(path, false), path);
    EXPECT_TRUE(KelvoFileManager::fileExists(path));
    EXPECT_TRUE(KelvoFileManager::fileIsDirectory(KelvoFileManager::tmpPath() + "/a"));
    ASSERT_TRUE(host::FileManager::writeAtomically(path, "kept"));
    // Calling again on an existing file returns the same path and leaves its content as it was.
    EXPECT_EQ(KelvoFileManager::createFile(path, false), path);
    EXPECT_EQ(host::FileManager::readString(path), "kept") << "an existing file is not touched";

    // A folder named like the file stays in the path.
    const std::string same = KelvoFileManager::tmpPath() + "/x/x";
    // The parent folder "x" and the file "x" inside it do not clash, because they sit at different
    // depths of the path.
    EXPECT_EQ(KelvoFileManager::createFile(same, false), same);
    EXPECT_TRUE(KelvoFileManager::fileExists(same));

    const std::string dir = KelvoFileManager::tmpPath() + "/d1/d2";
    // With true the final component is made as a folder rather than a file.
    EXPECT_EQ(KelvoFileManager::createFile(dir, true), dir);
    EXPECT_TRUE(KelvoFileManager::fileIsDirectory(dir));

    // A path outside the container, or one that climbs out of it with "..", gives no result at
    // all.
    EXPECT_FALSE(KelvoFileManager::createFile("/tmp/outside-the-container.txt", false));
    EXPECT_FALSE(KelvoFileManager::createFile(KelvoFileManager::rootPath() + "/../escape.txt", false));
    EXPECT_FALSE(KelvoFileManager::filesInDirectory(path)) << "not a directory";

    // Slashes are dropped from the name, so "n/a/m/e" becomes "name", and the directory's trailing
    // slash is not doubled when the two are joined.
    EXPECT_EQ(KelvoFileManager::createFileUnderDirectory("n/a/m/e", KelvoFileManager::tmpPath() + "/", false),
              KelvoFileManager::tmpPath() + "/name");
}

} // namespace
