// The start-up and closing sequences as the Player runs them over fakes: the
// order of the start-up steps, what a second instance (which never gets the
// data folder) does and does not do, the one tip of start-up notes, and the
// closing saves before the hotkeys are released.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/playlist/Playlist.h"
#include "core/playlist/PlaylistFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

// What the Player had done when one start-up step was reached.
struct StepSeen {
    std::vector<int> hotkeysTaken;
    std::string boxFontName;
    int playlistRows;
    std::size_t lyricsFonts;
    bool operator==(const StepSeen&) const = default;
};

StepSeen Seen(test::PlayerRig& rig) {
    return {rig.hotkeys.registered, rig.player.Display().boxFont.name,
            rig.player.GetPlaylist().Count(), rig.lyrics.fonts.size()};
}

const std::vector<int> kArrows{kLeftKey, kRightKey, kUpKey, kDownKey};

TEST(StartUp, StepsRunInTheirOrder) {
    test::PlayerRig rig;
    ASSERT_TRUE(WriteFileAtomic(rig.dataDir + "/字体设置.ini",
                                Utf8ToGb18030("[字幕框设置]\r\n字体名称=楷体\r\n")));
    Playlist saved;
    saved.Add("/lessons/one.mp3", " ");
    ASSERT_TRUE(WritePlaylistFile(rig.player.PlaylistFilePath(), saved));
    std::vector<StepSeen> seen;
    rig.host.onPrepareDataFolder = [&] { seen.push_back(Seen(rig)); };
    rig.lyrics.onOpen = [&] { seen.push_back(Seen(rig)); };

    rig.player.StartUp(rig.hotkeys);

    // The hotkeys come before the working folders; the display settings and
    // the playlist before the lyrics window, whose font comes last.
    const FontSpec unloaded;
    EXPECT_EQ(seen,
              (std::vector<StepSeen>{{kArrows, unloaded.name, 0, 0}, {kArrows, "楷体", 1, 0}}));
    EXPECT_EQ(rig.host.preparedFolders, std::vector<std::string>{rig.dataDir});
    EXPECT_EQ(rig.lyrics.openedHeights, std::vector<int>{Player::kLyricsWindowHeight});
    EXPECT_EQ(Player::kLyricsWindowHeight, 300);
    EXPECT_EQ(rig.lyrics.fonts.size(), 1u);
    const std::uint32_t changes = rig.player.TakeChanges();
    EXPECT_NE(changes & kDisplayChanged, 0u);
    EXPECT_NE(changes & kPlaylistChanged, 0u);
}

// The keys are taken as the learner chose them at the last run: with the
// bare arrows given back to the other programs, they are never taken, not
// even for a moment.
TEST(StartUp, TakesTheKeysOfTheKeptChoiceOnly) {
    const struct {
        const char* kept;
        std::vector<int> registered;
        std::vector<HotkeyModifier> modifiers;
    } cases[] = {
        {"关闭", {}, {}},
        {"只在本窗口", {}, {}},
        {"Ctrl+方向键（全局）", kArrows, std::vector<HotkeyModifier>(4, HotkeyModifier::Control)},
        {"方向键（全局）", kArrows, std::vector<HotkeyModifier>(4, HotkeyModifier::None)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        test::PlayerRig rig;
        ASSERT_TRUE(WriteFileAtomic(rig.dataDir + "/字体设置.ini",
                                    Utf8ToGb18030(std::string("[学习设置]\r\n热键=") + c.kept)));
        rig.player.StartUp(rig.hotkeys);
        EXPECT_EQ(rig.hotkeys.registered, c.registered);
        EXPECT_EQ(rig.hotkeys.modifiers, c.modifiers);
        EXPECT_TRUE(rig.hotkeys.released.empty());
    }
}

// Start-up writes nothing of its own: the playlist is written at the close,
// the settings file only by a choice of the learner's.
TEST(StartUp, FirstStartWritesNoFile) {
    test::PlayerRig rig;
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    EXPECT_TRUE(std::filesystem::is_empty(rig.dataDir));
    EXPECT_TRUE(rig.host.startUpNotes.empty());
}

// What a killed run left beside the playlist's lessons goes at the next
// start: a correction's temporary file of an earlier run and a conversion's
// private folder. What only looks like them stays: another account's, one of
// this run (another instance may be writing it now), a folder, a name that
// is not ours.
TEST(StartUp, TheLeftoversOfAKilledRunGoFromTheLessonFolders) {
    test::PlayerRig rig;
    const std::string lessons = rig.dir.File("lessons");
    std::filesystem::create_directories(lessons);
    std::ofstream(lessons + "/lesson.mp3") << "ID3";
    rig.player.AddPlaylistEntry(lessons + "/lesson.mp3");
    const timespec past[2] = {{0, UTIME_OMIT}, {1000, 0}};
    const struct {
        const char* name;
        bool folder;  // a private folder of a conversion, holding its output
        bool old;     // made before this run
        bool others;  // another account's
        bool goes;
    } cases[] = {
        {"lesson.lrc.vorlan-tmp-a1B2c3", false, true, false, true},
        {"lesson.lrc.vorlan-tmp-d4e5f6", false, false, false, false},
        {"lesson.lrc.vorlan-tmp-g7h8i9", false, true, true, false},
        {"lesson.lrc.vorlan-tmp-toolong", false, true, false, false},
        {".lesson.wav.vorlan-tmp-j1k2l3", true, true, false, true},
        {".lesson.wav.vorlan-tmp-m4n5o6", true, true, true, false},
    };
    for (const auto& c : cases) {
        const std::string path = lessons + "/" + c.name;
        if (c.folder) {
            ::mkdir(path.c_str(), 0700);
            std::ofstream(path + "/lesson.wav") << "RIFF part";
        } else {
            std::ofstream(path) << "[00:01.00]a line";
            ::utimensat(AT_FDCWD, path.c_str(), c.old ? past : nullptr, 0);
        }
        if (c.others && ::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), 47002, 47002), 0);
        }
    }

    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool goes = c.goes || (c.others && ::geteuid() != 0);
        EXPECT_EQ(std::filesystem::exists(lessons + "/" + c.name), !goes);
    }
    EXPECT_TRUE(std::filesystem::exists(lessons + "/lesson.mp3"));
}

struct NotesCase {
    const char* name;
    std::vector<int> heldElsewhere;
    bool strangerAtPlaylistPath;  // a FIFO where the playlist file belongs
    std::vector<std::string> notes;
};

const char kFolderNote[] =
    "播放列表文件不是播放列表（不是普通文件），已改名保留为“Vorlan播放列表.ini.bak”。";

const char kChoiceHint[] = "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。";

class StartUpNotesTest : public testing::TestWithParam<NotesCase> {};

// The keys that could not be taken and what the data folder needs are told
// in one tip, and only once the data folder is this instance's.
TEST_P(StartUpNotesTest, OneTipOnceTheDataFolderIsHeld) {
    const NotesCase& c = GetParam();
    test::PlayerRig rig;
    rig.hotkeys.heldElsewhere = c.heldElsewhere;
    if (c.strangerAtPlaylistPath) {
        ASSERT_EQ(::mkfifo(rig.player.PlaylistFilePath().c_str(), 0600), 0);
    }
    rig.player.StartUp(rig.hotkeys);
    EXPECT_TRUE(rig.host.startUpNotes.empty()) << "a second instance says nothing";
    rig.player.FinishStartUp();
    EXPECT_EQ(rig.host.startUpNotes, c.notes);
    EXPECT_TRUE(rig.host.tips.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpNotesTest,
    testing::Values(NotesCase{"Nothing", {}, false, {}},
                    NotesCase{
                        "KeysHeld",
                        {kLeftKey, kDownKey},
                        false,
                        {std::string("以下热键被其他程序占用，无法使用：←、↓\r\n") + kChoiceHint}},
                    NotesCase{"FolderNote", {}, true, {kFolderNote}},
                    NotesCase{"Both",
                              {kUpKey},
                              true,
                              {std::string("以下热键被其他程序占用，无法使用：↑\r\n") +
                               kChoiceHint + "\r\n" + kFolderNote}}),
    [](const testing::TestParamInfo<NotesCase>& info) { return info.param.name; });

// The instance that never got the data folder (a second start) closes
// without saving anything.
TEST(ShutDown, AnInstanceWithoutTheDataFolderSavesNothing) {
    test::PlayerRig rig;
    rig.player.StartUp(rig.hotkeys);
    rig.player.SetNotebookText("notes\r\n");
    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_TRUE(std::filesystem::is_empty(rig.dataDir));
    EXPECT_TRUE(rig.hotkeys.released.empty());
}

TEST(ShutDown, SavesThenReleasesTheHotkeysOnce) {
    test::PlayerRig rig;
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    rig.player.AddPlaylistEntry("/lessons/one.mp3");

    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    const std::optional<std::string> playlist = ReadFileBytes(rig.player.PlaylistFilePath());
    ASSERT_TRUE(playlist.has_value());
    EXPECT_NE(playlist->find("/lessons/one.mp3"), std::string::npos);
    EXPECT_EQ(rig.hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(rig.player.HotkeyId(kLeftKey), 0);

    // A second close (the window's close after the bus's, say) does nothing more.
    std::filesystem::remove(rig.player.PlaylistFilePath());
    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_FALSE(std::filesystem::exists(rig.player.PlaylistFilePath()));
    EXPECT_EQ(rig.hotkeys.released.size(), 4u);
}

// When a save fails and the learner keeps the program open, everything goes
// on, the hotkeys too; a close asked for while the question is open is
// refused, the open question decides.
TEST(ShutDown, AKeptOpenCloseLeavesTheHotkeysAndRefusesASecondClose) {
    test::PlayerRig rig;
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    ASSERT_TRUE(WriteFileAtomic(rig.player.NotebookFolder(), "not a folder"));
    rig.player.SetNotebookText("notes\r\n");
    rig.host.answer = false;
    std::vector<bool> closesDuringQuestion;
    rig.host.onQuestion = [&] { closesDuringQuestion.push_back(rig.player.ShutDown(rig.hotkeys)); };

    EXPECT_FALSE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_EQ(closesDuringQuestion, std::vector<bool>{false});
    EXPECT_EQ(rig.host.questions.size(), 1u);
    EXPECT_TRUE(rig.hotkeys.released.empty());
    EXPECT_EQ(rig.player.HotkeyId(kLeftKey), 1);

    // This time the learner closes all the same.
    rig.host.onQuestion = nullptr;
    rig.host.answer = true;
    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_EQ(rig.hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace vorlan
