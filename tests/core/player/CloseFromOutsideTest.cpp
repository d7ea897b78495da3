// A close from outside (SIGTERM, SIGINT, the end of the session) never asks:
// what could not be saved goes into recovery files in the data folder, also
// when the learner's own close is waiting on its question, and the next
// start names those files. The session manager's request to save does the
// same without closing. A close by the learner still asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

constexpr const char* kNotes = "错题：apple\r\n";
constexpr const char* kNotebookName = "2019年3月15日9时5.txt";

struct OutsideCase {
    const char* name;
    bool playlistFails;  // a folder stands where the playlist file belongs
    bool notebookFails;  // a file stands where the notebook folder belongs
    // The outside close comes while the learner's close waits on its
    // question (answered No by the learner, who is not there).
    bool duringQuestion;
};

// Starts `rig`'s player, with notes in the box and a learner who answers
// No; when `notebookFails`, a file stands where the notebook folder belongs.
void StartWith(test::PlayerRig& rig, bool notebookFails) {
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    if (notebookFails) {
        std::filesystem::remove_all(rig.player.NotebookFolder());
        ASSERT_TRUE(WriteFileAtomic(rig.player.NotebookFolder(), "not a folder"));
    }
    rig.player.SetNotebookText(kNotes);
    rig.host.answer = false;
}

class CloseFromOutsideTest : public testing::TestWithParam<OutsideCase> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartWith(rig_, GetParam().notebookFails));
        if (GetParam().playlistFails) {
            std::filesystem::create_directories(rig_.player.PlaylistFilePath() + "/inside");
        }
        rig_.player.AddPlaylistEntry("/lessons/one.mp3");
    }

    std::string PlaylistRecovery() const {
        return rig_.player.PlaylistFilePath() + std::string(kUnsavedPlaylistMark);
    }
    std::string NotesRecovery() const {
        return rig_.dataDir + "/" + std::string(kUnsavedNotesInDataFolder) + kNotebookName;
    }

    test::PlayerRig rig_;
};

TEST_P(CloseFromOutsideTest, KeepsWhatWasNotSavedAndTheNextStartNamesIt) {
    const OutsideCase& c = GetParam();
    std::vector<bool> outsideCloses;
    if (c.duringQuestion) {
        rig_.host.onQuestion = [&] {
            outsideCloses.push_back(rig_.player.ShutDown(rig_.hotkeys, CloseRequest::FromOutside));
        };
        EXPECT_TRUE(rig_.player.ShutDown(rig_.hotkeys));
    } else {
        EXPECT_TRUE(rig_.player.ShutDown(rig_.hotkeys, CloseRequest::FromOutside));
    }
    const bool anyFails = c.playlistFails || c.notebookFails;
    if (c.duringQuestion && anyFails) {
        // The open question was ended, and the waiting close went through.
        EXPECT_EQ(rig_.host.questions.size(), 1u);
        EXPECT_EQ(outsideCloses, std::vector<bool>{false});
        EXPECT_EQ(rig_.host.dismissedQuestions, 1);
    } else {
        EXPECT_TRUE(rig_.host.questions.empty());
        EXPECT_EQ(rig_.host.dismissedQuestions, 0);
    }
    EXPECT_EQ(rig_.hotkeys.released, (std::vector<int>{1, 2, 3, 4}));

    // The notes: in the notebook folder when it can take them, else in the
    // data folder's recovery file; never both.
    const std::optional<std::string> notes = ReadFileBytes(
        c.notebookFails ? NotesRecovery() : rig_.player.NotebookFolder() + "/" + kNotebookName);
    EXPECT_EQ(notes, std::optional<std::string>(kNotes));
    EXPECT_EQ(FileExists(NotesRecovery()), c.notebookFails);
    // The playlist: in its file, else in its recovery file.
    const std::optional<std::string> playlist =
        ReadFileBytes(c.playlistFails ? PlaylistRecovery() : rig_.player.PlaylistFilePath());
    ASSERT_TRUE(playlist.has_value());
    EXPECT_NE(playlist->find("/lessons/one.mp3"), std::string::npos);
    EXPECT_EQ(FileExists(PlaylistRecovery()), c.playlistFails);

    // The next start on the folder says where the recovery files are.
    test::PlayerRig next(rig_.dataDir);
    next.player.StartUp(next.hotkeys);
    next.player.FinishStartUp();
    if (!anyFails) {
        EXPECT_TRUE(next.host.startUpNotes.empty());
        return;
    }
    ASSERT_EQ(next.host.startUpNotes.size(), 1u);
    const std::string& note = next.host.startUpNotes[0];
    EXPECT_NE(note.find("上次退出时没能保存的内容已另存为："), std::string::npos) << note;
    EXPECT_EQ(note.find(PlaylistRecovery()) != std::string::npos, c.playlistFails) << note;
    EXPECT_EQ(note.find(NotesRecovery()) != std::string::npos, c.notebookFails) << note;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFromOutsideTest,
    testing::Values(OutsideCase{"NothingFails", false, false, false},
                    OutsideCase{"NotebookFails", false, true, false},
                    OutsideCase{"PlaylistFails", true, false, false},
                    OutsideCase{"BothFail", true, true, false},
                    OutsideCase{"NotebookFailsDuringTheQuestion", false, true, true},
                    OutsideCase{"BothFailDuringTheQuestion", true, true, true}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return info.param.name; });

// The session manager's request to save before the session ends: saves
// without a question, keeps the notes once, and the program goes on until
// the session's close, which keeps them no second time. A close waiting on
// its question goes through.
TEST(SessionEnd, SavesWithoutAskingAndKeepsTheNotesOnce) {
    test::PlayerRig rig;
    ASSERT_NO_FATAL_FAILURE(StartWith(rig, true));
    auto kept = [&rig] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rig.dataDir)) {
            if (entry.path().filename().string().starts_with(kUnsavedNotesInDataFolder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    };
    const std::vector<std::string> once = {std::string(kUnsavedNotesInDataFolder) + kNotebookName};

    rig.player.SaveForSessionEnd();
    EXPECT_TRUE(rig.host.questions.empty());
    EXPECT_EQ(kept(), once);
    EXPECT_TRUE(rig.hotkeys.released.empty());
    EXPECT_EQ(rig.player.GetStateFields().notebookText, kNotes);

    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys, CloseRequest::FromOutside));
    EXPECT_TRUE(rig.host.questions.empty());
    EXPECT_EQ(kept(), once);
    EXPECT_EQ(rig.hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SessionEnd, EndsTheQuestionOfAWaitingClose) {
    test::PlayerRig rig;
    ASSERT_NO_FATAL_FAILURE(StartWith(rig, true));
    rig.host.onQuestion = [&rig] { rig.player.SaveForSessionEnd(); };
    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_EQ(rig.host.dismissedQuestions, 1);
    EXPECT_EQ(
        ReadFileBytes(rig.dataDir + "/" + std::string(kUnsavedNotesInDataFolder) + kNotebookName),
        std::optional<std::string>(kNotes));
}

// The learner's own close is unchanged: it asks, and keeps no recovery file
// whatever the answer.
TEST(CloseByTheLearner, AsksAndKeepsNoRecoveryFile) {
    for (const bool answer : {false, true}) {
        test::PlayerRig rig;
        ASSERT_NO_FATAL_FAILURE(StartWith(rig, true));
        rig.host.answer = answer;
        EXPECT_EQ(rig.player.ShutDown(rig.hotkeys), answer);
        EXPECT_EQ(rig.host.questions.size(), 1u);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rig.dataDir)) {
            names.push_back(entry.path().filename().string());
        }
        for (const std::string& name : names) {
            EXPECT_EQ(name.find("未保存"), std::string::npos) << name;
        }
    }
}

// The next start names the recovery files in both places, a few of them by
// name, and nothing else that only looks like one.
TEST(UnsavedFilesNote, NamesAFewAndCountsTheRest) {
    test::PlayerRig rig;
    const std::string notebook = rig.player.NotebookFolder();
    std::filesystem::create_directories(notebook);
    for (int minute = 0; minute < 6; ++minute) {
        ASSERT_TRUE(WriteFileAtomic(
            notebook + "/未保存-2019年3月15日9时" + std::to_string(minute) + ".txt", "notes"));
    }
    // A notebook of the learner's, a folder of that name and a file of
    // another kind are no recovery files.
    ASSERT_TRUE(WriteFileAtomic(notebook + "/" + kNotebookName, "notes"));
    std::filesystem::create_directories(notebook + "/未保存-folder.txt");
    ASSERT_TRUE(WriteFileAtomic(notebook + "/未保存-notes.doc", "notes"));
    EXPECT_EQ(
        rig.player.UnsavedFilesNote(),
        "上次退出时没能保存的内容已另存为：\r\n" + notebook + "/未保存-2019年3月15日9时0.txt\r\n" +
            notebook + "/未保存-2019年3月15日9时1.txt\r\n" + notebook +
            "/未保存-2019年3月15日9时2.txt\r\n" + notebook + "/未保存-2019年3月15日9时3.txt\r\n" +
            notebook + "/未保存-2019年3月15日9时4.txt\r\n……共6个文件\r\n（移走或改名后不再提示）");

    test::PlayerRig empty;
    EXPECT_EQ(empty.player.UnsavedFilesNote(), "");
}

}  // namespace
}  // namespace vorlan
