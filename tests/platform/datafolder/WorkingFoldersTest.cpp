// The working folders that start-up makes in the data folder: made where
// missing, private to the user, left as they are where present, and a place
// that cannot be made a folder is passed over without stopping the others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "platform/DataFolder.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

// The names in `folder` with a "/" after each folder's, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WorkingFolders, AreMadeInAnEmptyDataFolder) {
    test::TempDir data;
    CreateWorkingFolders(data.Path());
    EXPECT_EQ(Entries(data.Path()),
              (std::vector<std::string>{"Encoder/", "soundstretch/", "temp/", "记错本/"}));
}

TEST(WorkingFolders, PresentOnesAreKeptAndAFileInTheWayIsPassedOver) {
    test::TempDir data;
    ASSERT_TRUE(WriteFileAtomic(data.File("Encoder"), "a file"));
    std::filesystem::create_directory(data.File("记错本"));
    ASSERT_TRUE(WriteFileAtomic(data.File("记错本/notes.txt"), "kept"));

    CreateWorkingFolders(data.Path());

    EXPECT_EQ(Entries(data.Path()),
              (std::vector<std::string>{"Encoder", "soundstretch/", "temp/", "记错本/"}));
    EXPECT_EQ(ReadFileBytes(data.File("Encoder")), std::optional<std::string>("a file"));
    EXPECT_EQ(ReadFileBytes(data.File("记错本/notes.txt")), std::optional<std::string>("kept"));
}

// The permission bits of the folder at `path`; -1 when there is none.
int FolderMode(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

class PrivateFoldersTest : public testing::TestWithParam<mode_t> {
  protected:
    void SetUp() override { saved_ = ::umask(GetParam()); }
    void TearDown() override { ::umask(saved_); }

  private:
    mode_t saved_ = 022;
};

// The data folder, every folder made above it and the working folders are
// the user's alone from the moment they exist, whatever the umask; a folder
// that was there keeps its mode.
TEST_P(PrivateFoldersTest, FoldersMadeAre0700) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string data = dir.File("share/vorlan");
    std::vector<std::string> args = {"--data-dir", data, "lesson.mp3"};
    EXPECT_EQ(ResolveDataFolder(args, ""), data);
    EXPECT_EQ(args, std::vector<std::string>{"lesson.mp3"});
    CreateWorkingFolders(data);
    for (const std::string& folder : {dir.File("share"), data, data + "/记错本", data + "/Encoder",
                                      data + "/soundstretch", data + "/temp"}) {
        EXPECT_EQ(FolderMode(folder), 0700) << folder;
    }
    EXPECT_EQ(FolderMode(dir.Path()), 0755);

    // A data folder that is there keeps its mode.
    const std::string shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0750), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0750), 0);
    args = {"--data-dir=" + shared};
    EXPECT_EQ(ResolveDataFolder(args, ""), shared);
    EXPECT_EQ(FolderMode(shared), 0750);
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFoldersTest, testing::Values(0, 022, 077),
                         [](const testing::TestParamInfo<mode_t>& info) {
                             return "Umask" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace vorlan
