// The working folders that start-up makes in the data folder: made where
// missing, left as they are where present, and a place that cannot be made
// a folder is passed over without stopping the others.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorlan
