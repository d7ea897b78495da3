/*
 * Tests how the notebook's text becomes files: their names, entry format, bytes and permissions,
 * and what a failed save or a close does. The pure functions are checked directly, the rest
 * through a Player and a fake host that supplies the clock and the answers and records tips,
 * questions and opened folders. Most suites are tables of cases run through one test body. The
 * failure suites put an obstacle in the way before they save, and process-wide settings such as
 * the file size limit and the umask are held by objects that restore them when destroyed.
 */
#include "core/study/Notebook.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

// copy counts from 1, which stands for the plain name. From 2 on, the number goes in brackets
// before the extension: 9:05 gives "9时5.txt", then "9时5(2).txt".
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

// The last argument makes each case's name part of the test's name, so GoogleTest needs it unique
// within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookNameTest,
    testing::Values(NameCase{"Morning", {2019, 3, 15, 9, 5}, 1, "2019年3月15日9时5.txt"},
                    NameCase{"Midnight", {2020, 1, 1, 0, 0}, 1, "2020年1月1日0时0.txt"},
                    NameCase{"LastMinute", {2021, 12, 31, 23, 59}, 1, "2021年12月31日23时59.txt"},
                    NameCase{"SecondCopy", {2019, 3, 15, 9, 5}, 2, "2019年3月15日9时5(2).txt"},
                    NameCase{"TenthCopy", {2019, 3, 15, 9, 5}, 10, "2019年3月15日9时5(10).txt"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Joins the GoogleTest fixture with the rig, so that a test body reaches player and host directly.
// Tests that leave host.now alone expect files of 2019-03-15 9:05, the rig's starting time.
class NotebookSaveTest : public testing::Test, public test::PlayerRig {
  protected:
    // The names in the notebook folder, sorted. A folder that is missing gives an empty list,
    // since the error code keeps the iterator's constructor from throwing, so "nothing written"
    // can be checked before any folder exists.
    std::vector<std::string> NotebookFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(player.NotebookFolder(), ec)) {
            names.push_back(entry.path().filename().string());
        }
        // The order in which a directory is read is unspecified, so the names are sorted to be
        // compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string NotebookFile(const std::string& name) const {
        return ReadFileBytes(player.NotebookFolder() + "/" + name).value_or("<none>");
    }
    void MakeNotebookFolder() { std::filesystem::create_directories(player.NotebookFolder()); }
};

// taken lists the files put in the folder beforehand, and written is the name the save must then
// choose.
struct TakenCase {
    const char* name;
    LocalDateTime now;
    std::vector<std::string> taken;
    std::string written;
};

// Takes WithParamInterface and not TestWithParam, because NotebookSaveTest already derives from
// testing::Test and a second such base would be ambiguous.
class NotebookTakenNameTest : public NotebookSaveTest,
                              public testing::WithParamInterface<TakenCase> {};

// With "9时5.txt" and "9时5(2).txt" taken, the save must go to "9时5(3).txt". The earlier files are
// read again afterwards to show that none was overwritten.
TEST_P(NotebookTakenNameTest, SaveWritesTheFirstFreeName) {
    MakeNotebookFolder();
    for (const std::string& name : GetParam().taken) {
        ASSERT_TRUE(WriteFileAtomic(player.NotebookFolder() + "/" + name, "earlier"));
    }
    // The name comes from the host's time at the save, so the clock is set before it.
    host.now = GetParam().now;
    player.SetNotebookText("line\r\n");
    player.SaveNotebook();
    EXPECT_EQ(NotebookFile(GetParam().written), "line\r\n");
    for (const std::string& name : GetParam().taken) {
        EXPECT_EQ(NotebookFile(name), "earlier") << name;
    }
    // Exactly one file more than before: this also catches a temporary file left in the folder.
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

// startMs is the line's start in the lesson, with -1 when there is no current line. Only the file
// name of lessonPath appears in the entry.
struct EntryCase {
    const char* name;
    const char* lineText;
    const char* lessonPath;
    std::int64_t startMs;
    const char* expected;
};

class NotebookEntryTest : public testing::TestWithParam<EntryCase> {};

// The entry is the line without its break, a space, then the bracketed lesson name and time,
// closed by CR LF. Time is cut to hundredths, not rounded: 5319 ms gives 00:05.31 and 999 ms gives
// 00:00.99. Minutes run past 99, so 6000000 ms gives 100:00.00, and a start of -1 counts as 0.
TEST_P(NotebookEntryTest, TextThenLessonAndTimeInBrackets) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(NotebookEntry(c.lineText, c.lessonPath, c.startMs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookEntryTest,
    testing::Values(
        EntryCase{"Bilingual", "Excuse me!|打扰一下！\r\n", "/home/a/新概念/001&002－Excuse Me.mp3",
                  5319, "Excuse me!|打扰一下！ 〔001&002－Excuse Me.mp3 00:05.31〕\r\n"},
        // The last line of a file has no break of its own.
        EntryCase{"LastLine", "Thank you.", "/l/a.mp3", 0, "Thank you. 〔a.mp3 00:00.00〕\r\n"},
        EntryCase{"FoundLine", "第3句\r\n", "/l/b.mp3", 61005, "第3句 〔b.mp3 01:01.00〕\r\n"},
        EntryCase{"LfBreak", "one\n", "/l/c.mp3", 999, "one 〔c.mp3 00:00.99〕\r\n"},
        EntryCase{"LongLesson", "x", "/l/d.mp3", 6000000, "x 〔d.mp3 100:00.00〕\r\n"},
        EntryCase{"NoCurrentLine", "", "/l/e.mp3", -1, " 〔e.mp3 00:00.00〕\r\n"},
        // A path's bytes are kept as they are.
        EntryCase{"RawBytesName", "y\r\n", "/l/\xB4\xED.mp3", 1230,
                  "y 〔\xB4\xED.mp3 00:01.23〕\r\n"}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// text is what the box holds, bytes what the file must hold after the save.
struct BytesCase {
    const char* name;
    const char* text;
    const char* bytes;
};

class NotebookBytesTest : public NotebookSaveTest, public testing::WithParamInterface<BytesCase> {};

// The file is UTF-8 (no byte-order mark) with CR LF breaks, whatever breaks
// the box held, so that editors on Linux and Windows both read it.
TEST_P(NotebookBytesTest, SaveWritesUtf8WithCrLf) {
    // CR LF, a lone LF and a lone CR each become one CR LF, so "a\r\nb\nc\r" is written as
    // "a\r\nb\r\nc\r\n". A last line without a break gets none: "one\rtwo" ends in "two".
    player.SetNotebookText(GetParam().text);
    player.SaveNotebook();
    const std::string bytes = NotebookFile("2019年3月15日9时5.txt");
    EXPECT_EQ(bytes, GetParam().bytes);
    EXPECT_TRUE(IsValidUtf8(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookBytesTest,
    testing::Values(BytesCase{"Chinese", "错题：apple\r\n",
                              "\xE9\x94\x99\xE9\xA2\x98\xEF\xBC\x9A"
                              "apple\r\n"},
                    BytesCase{"LfTyped", "one\ntwo\n", "one\r\ntwo\r\n"},
                    BytesCase{"LoneCr", "one\rtwo", "one\r\ntwo"},
                    BytesCase{"Mixed", "a\r\nb\nc\r", "a\r\nb\r\nc\r\n"},
                    BytesCase{"Entries",
                              "Excuse me!|打扰一下！ 〔001&002－Excuse Me.mp3 00:05.31〕\r\n",
                              "Excuse me!|打扰一下！ 〔001&002－Excuse Me.mp3 00:05.31〕\r\n"},
                    BytesCase{"OutsideGbk", "😀 ok\n", "\xF0\x9F\x98\x80 ok\r\n"}),
    [](const testing::TestParamInfo<BytesCase>& info) { return info.param.name; });

// Notebooks saved in GBK by earlier versions stay byte for byte as they are:
// a save of the same minute goes beside them.
TEST_F(NotebookSaveTest, OldGbkNotebooksStayAsTheyAre) {
    MakeNotebookFolder();
    // GBK bytes of Chinese text, which a save that read and converted the old file would change.
    // The comparisons below are on raw bytes for that reason.
    const std::string gbk = Utf8ToGb18030("错题：apple\r\n");
    // The first name is the one the save would choose for the rig's minute, so it forces the "(2)"
    // copy. The second is of another time and must simply be left alone.
    for (const char* name : {"2019年3月15日9时5.txt", "2018年1月1日0时0.txt"}) {
        ASSERT_TRUE(WriteFileAtomic(player.NotebookFolder() + "/" + name, gbk));
    }
    player.SetNotebookText("new\r\n");
    player.SaveNotebook();
    EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"), gbk);
    EXPECT_EQ(NotebookFile("2018年1月1日0时0.txt"), gbk);
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "new\r\n");
}

TEST_F(NotebookSaveTest, SaveOpensTheFolderAndEmptiesTheBox) {
    player.SetNotebookText("错题：apple\r\n");
    // Drops the change flags raised by setting the text, so that the flag checked after the save
    // can come from the save itself.
    player.TakeChanges();
    player.SaveNotebook();
    EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"), "错题：apple\r\n");
    EXPECT_EQ(host.openedFolders, std::vector<std::string>{player.NotebookFolder()});
    EXPECT_EQ(player.GetStateFields().notebookText, "");
    // The box was emptied by the player and not by typing, so the change must be announced for the
    // window to show it.
    EXPECT_TRUE(player.TakeChanges() & kNotebookChanged);
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, "按键盘←键即录入记错本！\r\n\r\n保存此框记错本里的内容。");
    EXPECT_EQ(host.tips[0].tip, Tip::NotebookSave);
}

// The clock stands still between the saves, so both want the same name and the second must move on
// to "(2)".
TEST_F(NotebookSaveTest, TwoSavesInOneMinuteKeepBothTexts) {
    player.SetNotebookText("first");
    player.SaveNotebook();
    player.SetNotebookText("second");
    player.SaveNotebook();
    EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"), "first");
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "second");
}

// An empty box is no failure: the usual tip is shown, but no file is written and no folder opened.
TEST_F(NotebookSaveTest, SaveWithAnEmptyBoxOnlyShowsTheTip) {
    player.SaveNotebook();
    EXPECT_EQ(host.tips.size(), 1u);
    EXPECT_TRUE(host.openedFolders.empty());
    EXPECT_TRUE(NotebookFiles().empty());
}

// Saving at close differs from the button: the box keeps its text, and neither a tip nor the
// folder is shown. It still looks for a free name, so the earlier file stays.
TEST_F(NotebookSaveTest, ClosingWithTextWritesOneFileAndKeepsTheText) {
    MakeNotebookFolder();
    ASSERT_TRUE(WriteFileAtomic(player.NotebookFolder() + "/2019年3月15日9时5.txt", "earlier"));
    player.SetNotebookText("kept\r\n");
    player.SaveNotebookAtClose();
    // "(" sorts before "." in byte order, which puts the second copy ahead of the first.
    EXPECT_EQ(NotebookFiles(),
              (std::vector<std::string>{"2019年3月15日9时5(2).txt", "2019年3月15日9时5.txt"}));
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "kept\r\n");
    EXPECT_EQ(player.GetStateFields().notebookText, "kept\r\n");
    EXPECT_TRUE(host.tips.empty());
    EXPECT_TRUE(host.openedFolders.empty());
}

TEST_F(NotebookSaveTest, ClosingWithAnEmptyBoxWritesNothing) {
    player.SaveNotebookAtClose();
    EXPECT_TRUE(NotebookFiles().empty());
    EXPECT_TRUE(host.tips.empty());
}

// Keeps the size of every file this process writes below `bytes` while it
// lives, as a full disk would: a larger write fails with EFBIG.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Crossing the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write returns EFBIG instead, which is the error the code under test
        // has to handle.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        // Lowers the soft limit and leaves the hard one as it was, since an unprivileged process
        // could not raise a lowered hard limit again in the destructor.
        small.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // The limit goes back before the handler does, so that no write can meet the small limit with
    // the default signal action in place.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit a second time, and the first of the two to go would lift it
    // early.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // False when setrlimit refused the limit. A test must check it, or its writes would succeed
    // and the failure would never be tried.
    bool Active() const { return active_; }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

// What stands in the way of writing the notebook.
enum class Obstacle {
    FileAsNotebookFolder,  // a file named 记错本 where the folder should be
    FileAsDataFolder,      // the data folder is a file: 记错本 cannot be made
    FullDisk,              // every write beyond 64 bytes fails
};

// reasonPart is matched as a substring, so the rest of the message may change without breaking the
// test.
struct FailureCase {
    const char* name;
    Obstacle obstacle;
    const char* reasonPart;  // a part of the reason the learner is given
};

// Each obstacle is built in SetUp, after the rig exists, so every test starts with the text in the
// box and the writing already blocked.
class NotebookFailureTest : public testing::TestWithParam<FailureCase>, public test::PlayerRig {
  protected:
    // Only the FileAsDataFolder case passes "data" to the rig, because SetUp then has to put a
    // plain file at dataDir itself.
    NotebookFailureTest()
        : test::PlayerRig(GetParam().obstacle == Obstacle::FileAsDataFolder ? "data" : "") {}

    void SetUp() override {
        if (GetParam().obstacle == Obstacle::FileAsDataFolder) {
            ASSERT_TRUE(WriteFileAtomic(dataDir, "not a folder"));
        }
        if (GetParam().obstacle == Obstacle::FileAsNotebookFolder) {
            ASSERT_TRUE(WriteFileAtomic(player.NotebookFolder(), "not a folder"));
        }
        if (GetParam().obstacle == Obstacle::FullDisk) {
            // The folder is made before the limit is set, so that the write of the file is what
            // fails in this case.
            std::filesystem::create_directories(player.NotebookFolder());
            // Built in place because FileSizeLimit cannot be copied or moved. kText is 216 bytes,
            // well over the 64 allowed.
            limit_.emplace(64);
            ASSERT_TRUE(limit_->Active());
        }
        player.SetNotebookText(kText);
        // Clears the flag raised by SetNotebookText. The test of a failed save expects no notebook
        // change, and this one would be mistaken for it.
        player.TakeChanges();
    }
    // Lifts the limit even when an ASSERT left the test early. Where the test has already lifted
    // it, the reset does nothing.
    void TearDown() override { limit_.reset(); }

    // Files in the notebook folder, when it is one.
    std::size_t NotebookFiles() const {
        std::error_code ec;
        std::size_t count = 0;
        // Opening and stepping both report through ec. A path that is a file or cannot be reached
        // therefore counts as 0 files instead of throwing.
        for (std::filesystem::directory_iterator it(player.NotebookFolder(), ec), end;
             !ec && it != end; it.increment(ec)) {
            ++count;
        }
        return count;
    }

    // 16 bytes of UTF-8 for the first line (nine for the three Chinese characters, five for
    // "apple", two for the break) and 200 for the rest. Text shorter than the limit would be
    // written without error and defeat the FullDisk case.
    const std::string kText = "错题：apple\r\n" + std::string(200, 'x');
    std::optional<FileSizeLimit> limit_;
};

TEST_P(NotebookFailureTest, SaveKeepsTheTextAndSaysWhy) {
    player.SaveNotebook();
    // The limit holds for the whole process, so it is lifted before the checks. Otherwise a
    // failure message sent to a file could itself be cut off.
    limit_.reset();
    EXPECT_EQ(player.GetStateFields().notebookText, kText);
    // The text stayed as it was, so no notebook change may be announced.
    EXPECT_FALSE(player.TakeChanges() & kNotebookChanged);
    EXPECT_TRUE(host.openedFolders.empty());
    // The first tip is the one each press of save shows, the second gives the failure.
    ASSERT_EQ(host.tips.size(), 2u);
    const test::FakeHost::ShownTip& tip = host.tips[1];
    EXPECT_TRUE(tip.text.starts_with("保存失败：")) << tip.text;
    EXPECT_NE(tip.text.find(GetParam().reasonPart), std::string::npos) << tip.text;
    EXPECT_EQ(tip.tip, Tip::NotebookSave);
    // Every entry in the folder counts, so a half-written or temporary file left behind would fail
    // here.
    EXPECT_EQ(NotebookFiles(), 0u);
}

// Calls the writer without the player: failure is an empty path as the result, with the reason in
// error.
TEST_P(NotebookFailureTest, WriteGivesTheReason) {
    std::string error;
    const std::string written = WriteNotebookFile(player.NotebookFolder(), host.now, kText, &error);
    limit_.reset();
    EXPECT_EQ(written, "");
    EXPECT_NE(error.find(GetParam().reasonPart), std::string::npos) << error;
}

TEST_P(NotebookFailureTest, ClosingAsksAndTheAnswerDecides) {
    // Both answers are tried on one player. The second round must ask again, which shows that a
    // failed write is not remembered as saved.
    for (const bool answer : {false, true}) {
        host.answer = answer;
        host.questions.clear();
        EXPECT_EQ(player.SaveBeforeClose(), answer);
        ASSERT_EQ(host.questions.size(), 1u);
        // The notebook's line (a data folder that is a file fails the
        // playlist too, named on a line before it), then the question.
        const std::string& question = host.questions[0];
        const std::vector<std::string> lines = SplitText(question, "\r\n");
        ASSERT_GE(lines.size(), 2u) << question;
        // Counted from the end, because a playlist failure may add a line in front: the last line
        // is the question and the one before it is the notebook's.
        EXPECT_TRUE(lines[lines.size() - 2].starts_with("记错本保存失败：")) << question;
        EXPECT_NE(lines[lines.size() - 2].find(GetParam().reasonPart), std::string::npos)
            << question;
        EXPECT_EQ(lines.back(), "仍然退出吗？");
        EXPECT_EQ(player.GetStateFields().notebookText, kText);
    }
    limit_.reset();
    EXPECT_EQ(NotebookFiles(), 0u);
    EXPECT_TRUE(host.tips.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookFailureTest,
    testing::Values(FailureCase{"FileAsNotebookFolder", Obstacle::FileAsNotebookFolder,
                                "不是文件夹"},
                    FailureCase{"FileAsDataFolder", Obstacle::FileAsDataFolder, "无法创建文件夹"},
                    FailureCase{"FullDisk", Obstacle::FullDisk, "文件太大"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// One combination of failing parts with the learner's answer. Where a question is asked, mayClose
// equals the answer. BothSaved has the answer "no" and may still close, which shows that the host
// was not asked.
struct CloseCase {
    const char* name;
    bool playlistFails;
    bool notebookFails;
    bool answer;
    // The first words of each line of the question before "仍然退出吗？";
    // no question at all when empty.
    std::vector<std::string> questionLines;
    bool mayClose;
};

class CloseSaveTest : public NotebookSaveTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseSaveTest, AsksOnlyWhenSomethingWasNotSaved) {
    const CloseCase& c = GetParam();
    if (c.playlistFails) {
        // A folder where the playlist file should be cannot be replaced.
        std::filesystem::create_directories(player.PlaylistFilePath() + "/inside");
    }
    if (c.notebookFails) {
        // A plain file in the folder's place makes the notebook fail without touching the
        // playlist.
        ASSERT_TRUE(WriteFileAtomic(player.NotebookFolder(), "not a folder"));
    }
    // Gives the playlist an entry that can be looked for in the written file further down.
    player.AddPlaylistEntry("/lessons/one.mp3");
    player.SetNotebookText("kept\r\n");
    host.answer = c.answer;

    EXPECT_EQ(player.SaveBeforeClose(), c.mayClose);

    if (c.questionLines.empty()) {
        EXPECT_TRUE(host.questions.empty());
    } else {
        ASSERT_EQ(host.questions.size(), 1u);
        const std::vector<std::string> lines = SplitText(host.questions[0], "\r\n");
        // One line for each failed part, in the order playlist then notebook, plus the closing
        // question.
        ASSERT_EQ(lines.size(), c.questionLines.size() + 1) << host.questions[0];
        for (std::size_t i = 0; i < c.questionLines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with(c.questionLines[i])) << lines[i];
            // Longer than its fixed opening words, so some reason follows them.
            EXPECT_GT(lines[i].size(), c.questionLines[i].size()) << "no reason: " << lines[i];
        }
        EXPECT_EQ(lines.back(), "仍然退出吗？");
    }
    EXPECT_EQ(player.GetStateFields().notebookText, "kept\r\n");
    // The two parts are saved independently: the notebook must be written even if the playlist
    // failed and even if the answer then calls the close off.
    if (!c.notebookFails) {
        EXPECT_EQ(NotebookFile("2019年3月15日9时5.txt"), "kept\r\n");
    }
    if (!c.playlistFails) {
        const std::optional<std::string> playlist = ReadFileBytes(player.PlaylistFilePath());
        ASSERT_TRUE(playlist.has_value());
        EXPECT_NE(playlist->find("/lessons/one.mp3"), std::string::npos);
    }
    EXPECT_TRUE(host.tips.empty());
    EXPECT_TRUE(host.openedFolders.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseSaveTest,
    testing::Values(
        CloseCase{"BothSaved", false, false, false, {}, true},
        CloseCase{"NotebookFailsYes", false, true, true, {"记错本保存失败："}, true},
        CloseCase{"NotebookFailsNo", false, true, false, {"记错本保存失败："}, false},
        CloseCase{"PlaylistFailsYes", true, false, true, {"播放列表保存失败："}, true},
        CloseCase{"PlaylistFailsNo", true, false, false, {"播放列表保存失败："}, false},
        CloseCase{
            "BothFailYes", true, true, true, {"播放列表保存失败：", "记错本保存失败："}, true},
        CloseCase{
            "BothFailNo", true, true, false, {"播放列表保存失败：", "记错本保存失败："}, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Closes three times with one player. The first writes the notes but is called off over the
// playlist, the second finds the same notes already written, and the third has new text and writes
// again.
TEST_F(NotebookSaveTest, ACalledOffCloseDoesNotWriteTheSameNotesTwice) {
    // A folder with something inside stands where the playlist file belongs, so the playlist fails
    // while the notebook can still be written.
    const std::string playlistObstacle = player.PlaylistFilePath() + "/inside";
    std::filesystem::create_directories(playlistObstacle);
    player.SetNotebookText("first\r\n");
    host.answer = false;
    ASSERT_FALSE(player.SaveBeforeClose());
    EXPECT_EQ(NotebookFiles(), std::vector<std::string>{"2019年3月15日9时5.txt"});

    // The learner frees the playlist's place and closes again: the same notes
    // are already written.
    std::filesystem::remove_all(player.PlaylistFilePath());
    // host.answer is still false, so a true result means that nothing was asked. The question
    // count below stays at 1 for the same reason.
    EXPECT_TRUE(player.SaveBeforeClose());
    EXPECT_EQ(NotebookFiles(), std::vector<std::string>{"2019年3月15日9时5.txt"});
    EXPECT_EQ(host.questions.size(), 1u);

    // Notes recorded after a called-off close are written at the next one.
    player.SetNotebookText("first\r\nsecond\r\n");
    // The clock has not moved, so the longer text goes to "(2)" and holds all the notes, not just
    // the added line.
    EXPECT_TRUE(player.SaveBeforeClose());
    EXPECT_EQ(NotebookFile("2019年3月15日9时5(2).txt"), "first\r\nsecond\r\n");
}

// The permission bits of what is at `path`; -1 when nothing is there.
int ModeOf(const std::string& path) {
    // The word struct is needed because a function named stat hides the type's name.
    struct stat status {};
    // lstat looks at the entry itself and does not follow a symbolic link. The mask drops the file
    // type bits, which leaves a value that compares directly with 0600 or 0700.
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Sets the process's umask for its lifetime.
class Umask {
  public:
    // umask sets the new mask and returns the old one in a single call, so the old value is kept
    // here for the destructor.
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    // A copy would put the old mask back while the original was still meant to hold.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

struct ModeCase {
    const char* name;
    mode_t umask;
    int existingFolderMode;  // the notebook folder's mode before the save; 0: missing
};

class NotebookModeTest : public testing::TestWithParam<ModeCase> {};

// The notes are the learner's alone, whatever the umask: a notebook folder
// the save makes (and a data folder above it) is 0700, every notebook file
// 0600. A folder that is there keeps the mode the learner gave it.
TEST_P(NotebookModeTest, FoldersMadeAre0700AndFiles0600) {
    const ModeCase& c = GetParam();
    test::TempDir dir;
    const std::string data = dir.File("data");
    const std::string folder = data + "/记错本";
    if (c.existingFolderMode != 0) {
        // The existing folder is made before the umask is changed, and chmod ignores the umask, so
        // the folder has exactly the mode of the case.
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(c.existingFolderMode)), 0);
    }
    // Needs a name to last until the end of the test. An unnamed temporary would restore the umask
    // before the first write.
    const Umask mask(c.umask);
    const LocalDateTime when{2019, 3, 15, 9, 5};
    const std::string first = WriteNotebookFile(folder, when, "one");
    // The prefix belongs to the name that must be free, so this file of the same minute needs no
    // "(2)".
    const std::string second = WriteNotebookFile(folder, when, "two", nullptr, "未保存-");
    ASSERT_EQ(first, folder + "/2019年3月15日9时5.txt");
    ASSERT_EQ(second, folder + "/未保存-2019年3月15日9时5.txt");
    EXPECT_EQ(ModeOf(first), 0600);
    EXPECT_EQ(ModeOf(second), 0600);
    if (c.existingFolderMode != 0) {
        // An existing 0755 or 0750 folder must not be tightened to 0700, while the files inside it
        // are still 0600.
        EXPECT_EQ(ModeOf(folder), c.existingFolderMode);
    } else {
        EXPECT_EQ(ModeOf(data), 0700);
        EXPECT_EQ(ModeOf(folder), 0700);
    }
}

// Umask 0 takes no bits away, so only modes asked for explicitly can give 0700 and 0600 there.
// Umask 077 checks the other end, that the owner's bits remain.
INSTANTIATE_TEST_SUITE_P(Cases, NotebookModeTest,
                         testing::Values(ModeCase{"NewFoldersUmask000", 0, 0},
                                         ModeCase{"NewFoldersUmask022", 022, 0},
                                         ModeCase{"NewFoldersUmask077", 077, 0},
                                         ModeCase{"ExistingFolderUmask000", 0, 0755},
                                         ModeCase{"ExistingFolderUmask022", 022, 0750}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace vorlan
