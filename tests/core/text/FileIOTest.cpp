#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/FileIO.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using test::TempDir;

std::size_t FilesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(FileIOTest, WritesAndReplacesWholeFiles) {
    TempDir dir;
    const std::string path = dir.File("列表.ini");
    EXPECT_FALSE(ReadFileBytes(path).has_value());
    EXPECT_FALSE(FileExists(path));

    const std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(dir.Path()));

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// Paths where no file can be made, whoever runs the test.
TEST(FileIOTest, WriteWithoutAFolderFailsWithAReason) {
    TempDir dir;
    std::ofstream(dir.File("regular")) << "x";
    for (const std::string& path : {dir.File("missing/a.lrc"), dir.File("regular/a.lrc")}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(path, "bytes", &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    EXPECT_EQ(ReadFileBytes(dir.File("regular")), "x");
}

TEST(FileIOTest, FailedReplaceOfAFolderLeavesNoTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.File("folder"), "bytes", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A write cut short (here by the file-size limit, which binds root too, as a
// full disk would) leaves the old file whole and no temporary file behind.
TEST(FileIOTest, WriteCutShortLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.File("lesson.lrc");
    const std::string old = "[00:01.00]old\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, old));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = WriteFileAtomic(path, std::string(4096, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace vorlan
