#include "core/study/Notebook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

struct NameCase {
    const char* name;
    LocalDateTime when;
    int copy;
    const char* expected;
};

class NotebookNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NotebookNameTest, NamesTheMinuteWithoutLeadingZeros) {
    EXPECT_EQ(NotebookFileName(GetParam().when, GetParam().copy), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookNameTest,
    testing::Values(NameCase{"Morning", {2019, 3, 15, 9, 5}, 1, "2019年3月15日9时5.txt"},
                    NameCase{"Midnight", {2020, 1, 1, 0, 0}, 1, "2020年1月1日0时0.txt"},
                    NameCase{"LastMinute", {2021, 12, 31, 23, 59}, 1, "2021年12月31日23时59.txt"},
                    NameCase{"SecondCopy", {2019, 3, 15, 9, 5}, 2, "2019年3月15日9时5(2).txt"},
                    NameCase{"TenthCopy", {2019, 3, 15, 9, 5}, 10, "2019年3月15日9时5(10).txt"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

class NotebookSaveTest : public testing::Test {
  protected:
    std::vector<std::string> NotebookFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(player_.NotebookFolder(), ec)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string NotebookFile(const std::string& name) const {
        return ReadFileBytes(player_.NotebookFolder() + "/" + name).value_or("<none>");
    }
    void MakeNotebookFolder() { std::filesystem::create_directories(player_.NotebookFolder()); }

    test::TempDir dir_;
    VirtualMediaPlayer media_;
    test::FakeHost host_;
    test::FakeLyrics lyrics_;
    Player player_{{media_, media_, host_, lyrics_, dir_.Path()}};
};

struct TakenCase {
    const char* name;
    LocalDateTime now;
    std::vector<std::string> taken;
    std::string written;
};

class NotebookTakenNameTest : public NotebookSaveTest,
                              public testing::WithParamInterface<TakenCase> {};

TEST_P(NotebookTakenNameTest, SaveWritesTheFirstFreeName) {
    MakeNotebookFolder();
    for (const std::string& name : GetParam().taken) {
        ASSERT_TRUE(WriteFileAtomic(player_.NotebookFolder() + "/" + name, "earlier"));
    }
    host_.now = GetParam().now;
    player_.SetNotebookText("line\r\n");
    player_.SaveNotebook();
    EXPECT_EQ(NotebookFile(GetParam().written), "line\r\n");
    for (const std::string& name : GetParam().taken) {
        EXPECT_EQ(NotebookFile(name), "earlier") << name;
    }
    EXPECT_EQ(NotebookFiles().size(), GetParam().taken.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookTakenNameTest,
    testing::Values(TakenCase{"Free", {2019, 3, 15, 9, 5}, {}, "2019年3月15日9时5.txt"},
                    TakenCase{"Midnight", {2019, 3, 16, 0, 0}, {}, "2019年3月16日0时0.txt"},
                    TakenCase{"Taken",
                              {2019, 3, 15, 9, 5},
                              {"2019年3月15日9时5.txt"},
                              "2019年3月15日9时5(2).txt"},
                    TakenCase{"TwiceTaken",
                              {2019, 3, 15, 9, 5},
                              {"2019年3月15日9时5.txt", "2019年3月15日9时5(2).txt"},
                              "2019年3月15日9时5(3).txt"},
                    // A name is only taken by a file of that exact minute.
                    TakenCase{"OtherMinuteTaken",
                              {2019, 3, 15, 9, 5},
                              {"2019年3月15日9时50.txt"},
                              "2019年3月15日9时5.txt"}),
    [](const testing::TestParamInfo<TakenCase>& info) { return info.param.name; });

TEST_F(NotebookSaveTest, SaveWritesGbkOpensTheFolderAndEmptiesTheBox) {
    player_.SetNotebookText("错题：apple\r\n");
    player_.TakeChanges();
    player_.SaveNotebook();
    EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"),
              "\xB4\xED\xCC\xE2\xA3\xBA"
              "apple\r\n");
    EXPECT_EQ(host_.openedFolders, std::vector<std::string>{player_.NotebookFolder()});
    EXPECT_EQ(player_.State().notebookText, "");
    EXPECT_TRUE(player_.TakeChanges() & kNotebookChanged);
    ASSERT_EQ(host_.tips.size(), 1u);
    EXPECT_EQ(host_.tips[0].text, "按键盘←键即录入记错本！\r\n\r\n保存此框记错本里的内容。");
    EXPECT_EQ(host_.tips[0].control, Control::NotebookBox);
    EXPECT_EQ(host_.tips[0].dx, 32);
    EXPECT_EQ(host_.tips[0].dy, 110);
}

TEST_F(NotebookSaveTest, TwoSavesInOneMinuteKeepBothTexts) {
    player_.SetNotebookText("first");
    player_.SaveNotebook();
    player_.SetNotebookText("second");
    player_.SaveNotebook();
    EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"), "first");
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "second");
}

TEST_F(NotebookSaveTest, SaveWithAnEmptyBoxOnlyShowsTheTip) {
    player_.SaveNotebook();
    EXPECT_EQ(host_.tips.size(), 1u);
    EXPECT_TRUE(host_.openedFolders.empty());
    EXPECT_TRUE(NotebookFiles().empty());
}

TEST_F(NotebookSaveTest, ClosingWithTextWritesOneFileAndKeepsTheText) {
    MakeNotebookFolder();
    ASSERT_TRUE(WriteFileAtomic(player_.NotebookFolder() + "/2019年3月15日9时5.txt", "earlier"));
    player_.SetNotebookText("kept\r\n");
    player_.SaveNotebookAtClose();
    EXPECT_EQ(NotebookFiles(),
              (std::vector<std::string>{"2019年3月15日9时5(2).txt", "2019年3月15日9时5.txt"}));
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "kept\r\n");
    EXPECT_EQ(player_.State().notebookText, "kept\r\n");
    EXPECT_TRUE(host_.tips.empty());
    EXPECT_TRUE(host_.openedFolders.empty());
}

TEST_F(NotebookSaveTest, ClosingWithAnEmptyBoxWritesNothing) {
    player_.SaveNotebookAtClose();
    EXPECT_TRUE(NotebookFiles().empty());
    EXPECT_TRUE(host_.tips.empty());
}

TEST_F(NotebookSaveTest, FailedWriteStillEmptiesTheBox) {
    // A file where the folder should be: nothing can be written into it.
    ASSERT_TRUE(WriteFileAtomic(player_.NotebookFolder(), "not a folder"));
    player_.SetNotebookText("lost");
    player_.SaveNotebook();
    EXPECT_EQ(player_.State().notebookText, "");
}

}  // namespace
}  // namespace vorlan
