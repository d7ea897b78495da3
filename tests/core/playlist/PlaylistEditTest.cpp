// Changing the playlist: adding files, folders and dropped files, deleting
// entries, and the files given on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/playlist/FolderListing.h"
#include "core/playlist/PlaylistFile.h"
#include "core/text/FileIO.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan::test {
namespace {

// Reads the list back from the player's own file, so that tests can compare what is on disk with
// what is in memory. The status is checked with EXPECT because GoogleTest's ASSERT macros can only
// be used in functions that return void.
std::vector<std::string> SavedPaths(const Player& player) {
    const PlaylistFileRead read = ReadPlaylistFile(player.PlaylistFilePath());
    EXPECT_EQ(read.status, PlaylistFileRead::Status::Read);
    std::vector<std::string> paths;
    for (const PlaylistEntry& entry : read.entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

// The same three bytes serve for each file, since these tests turn on names and existence, not on
// audio. A failed ASSERT leaves only this helper; the calling test runs on.
void Touch(const std::string& path) {
    ASSERT_TRUE(WriteFileAtomic(path, "ID3"));
}

// The size is asserted before the index is used, and exactly one tip is allowed, so an operation
// that showed its tip twice would fail too.
void ExpectAddTip(const FakeHost& host) {
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, "双击音频文件进行播放！");
    EXPECT_EQ(host.tips[0].tip, Tip::PlaylistNote);
}

TEST(AddFiles, AddsInOrderSelectsTheLastRowSavesAndShowsTheTip) {
    PlayerRig rig;
    rig.Fill(1);
    // The folder text is preset so that its being cleared by the call can be seen; an empty field
    // from the start would prove nothing.
    EditFields(rig.player).trackFolderText = "/music/";
    // The names are out of sorted order and come from two folders, which shows that chosen files
    // keep the order they were given in.
    const std::vector<std::string> chosen = {"/b/second.mp3", "/a/第一.mp3"};

    rig.player.AddFiles(chosen);

    const Playlist& playlist = rig.player.GetPlaylist();
    EXPECT_EQ(PlaylistPaths(playlist),
              (std::vector<std::string>{PlayerRig::EntryPath(1), chosen[0], chosen[1]}));
    // Lyric counts entries from 1 and RowText counts rows from 0, so Lyric(2) belongs to the first
    // added file and RowText(2) shows the last one. A file added without lyrics carries a single
    // space, not an empty text.
    EXPECT_EQ(playlist.Lyric(2), " ");
    EXPECT_EQ(playlist.RowText(2), "第一.mp3");
    EXPECT_EQ(playlist.SelectedRow(), 2);
    EXPECT_EQ(rig.player.GetStateFields().trackFolderText, "");
    EXPECT_EQ(rig.host.laterDelays, std::vector<int>{100});
    EXPECT_EQ(SavedPaths(rig.player), PlaylistPaths(playlist));
    ExpectAddTip(rig.host);
}

// An empty choice still runs the whole sequence. With three entries the highlight moves from row 0
// to row 2; with none, entries - 1 gives -1, no highlight, and a readable file with no entries is
// written all the same.
TEST(AddFiles, CancelledDialogStillSelectsTheLastRowSavesAndShowsTheTip) {
    for (int entries : {0, 3}) {
        SCOPED_TRACE(entries);
        PlayerRig rig;
        rig.Fill(entries);
        rig.player.SelectPlaylistRow(0);
        rig.player.AddFiles({});
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), entries - 1);
        EXPECT_EQ(SavedPaths(rig.player).size(), static_cast<std::size_t>(entries));
        ExpectAddTip(rig.host);
    }
}

TEST(AddFolder, AddsTheFoldersMp3FilesInNaturalOrder) {
    // The folder is given with and without a final slash, and both must lead to the same entry
    // paths, with no doubled slash.
    for (const char* suffix : {"", "/"}) {
        SCOPED_TRACE(suffix);
        PlayerRig rig;
        const std::string folder = rig.dir.File("My Music");
        std::filesystem::create_directories(folder + "/sub");
        // A folder whose name ends in .mp3 must not be taken for a track. "sub" checks that the
        // listing does not descend, and it has to exist before inner.mp3 is written into it.
        std::filesystem::create_directories(folder + "/dir.mp3");
        // The extension in any letter case, as the pattern "*.mp3" of a
        // folder dialog matches; only the final extension counts.
        for (const char* name :
             {"lesson10.mp3", "lesson2.mp3", "Lesson3.mp3", "lesson1.mp3", "notes.txt", "LOUD.MP3",
              "lesson5.Mp3", "lesson1.lrc", "sub/inner.mp3", "song.mp3.bak", "song.mp4", "mp3"}) {
            Touch(folder + "/" + name);
        }
        rig.Fill(1);
        rig.player.SelectPlaylistRow(0);
        EditFields(rig.player).trackFolderText = "/music/";

        rig.player.AddFolder(folder + suffix);

        // Letter case does not decide the order, so Lesson3 stands between lesson2 and lesson5,
        // and digit runs compare by value, so lesson10 follows lesson5. The files are sorted among
        // themselves and put after the existing entry.
        EXPECT_EQ(PlaylistPaths(rig.player.GetPlaylist()),
                  (std::vector<std::string>{PlayerRig::EntryPath(1), folder + "/lesson1.mp3",
                                            folder + "/lesson2.mp3", folder + "/Lesson3.mp3",
                                            folder + "/lesson5.Mp3", folder + "/lesson10.mp3",
                                            folder + "/LOUD.MP3"}));
        // Unlike AddFiles, which moves the highlight to the last row, adding a folder leaves it
        // where it was.
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), 0) << "the selection is kept";
        EXPECT_EQ(rig.player.GetStateFields().trackFolderText, "");
        EXPECT_EQ(rig.host.laterDelays, std::vector<int>{100});
        EXPECT_EQ(SavedPaths(rig.player), PlaylistPaths(rig.player.GetPlaylist()));
        ExpectAddTip(rig.host);
    }
}

TEST(AddFolder, CancelledOrEmptyOrMissingFolderAddsNothingButSavesAndShowsTheTip) {
    // This rig's data folder holds the directories named in the cases, so it has to live as long
    // as the loop; each case then gets a fresh player of its own.
    PlayerRig probe;
    const std::string empty = probe.dir.File("empty");
    std::filesystem::create_directories(empty);
    // The three cases are no folder at all, as from a cancelled dialog, a folder without files,
    // and a path that does not exist. A missing folder counts as an empty one: the list is still
    // saved and the tip still shown.
    for (const std::optional<std::string>& folder :
         {std::optional<std::string>{}, std::optional<std::string>{empty},
          std::optional<std::string>{probe.dir.File("gone")}}) {
        PlayerRig rig;
        rig.Fill(2);
        rig.player.AddFolder(folder);
        EXPECT_EQ(rig.player.GetPlaylist().Count(), 2);
        EXPECT_EQ(SavedPaths(rig.player).size(), 2u);
        ExpectAddTip(rig.host);
    }
}

// Digit runs must be compared without turning them into machine integers, since the row of nines
// and the number after it are too large for 64 bits. Equal values still need a fixed order:
// lesson01 comes before lesson1, and Lesson2 before lesson2.
TEST(NaturalOrder, ComparesDigitRunsAsNumbers) {
    const std::vector<std::string> expected = {
        "a 1.mp3",
        "a1.mp3",
        "lesson01.mp3",
        "lesson1.mp3",
        "Lesson2.mp3",
        "lesson2.mp3",
        "lesson2a.mp3",
        "lesson10.mp3",
        "lesson99999999999999999999.mp3",
        "lesson100000000000000000000.mp3",
        "lessonA.mp3",
        "第2课.mp3",
        "第10课.mp3",
    };
    std::vector<std::string> names = expected;
    std::reverse(names.begin(), names.end());
    // std::sort is not stable, so the result is predictable only if NaturalLess puts any two
    // different names in a definite order. The reversed input makes sure that there is something
    // to sort.
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, expected);
    for (const std::string& name : expected) {
        // No name may be less than itself; std::sort requires this of its comparison and its
        // behaviour is undefined without it.
        EXPECT_FALSE(NaturalLess(name, name)) << name;
    }
}

// The ending is matched exactly here: b.MP3 is refused, although AddFolder takes LOUD.MP3. Three
// of the ten names pass, so the list grows from one entry to four, in the order dropped. The test
// creates none of these files.
TEST(DropFiles, AddsOnlyNamesEndingInLowerCaseMp3AndSavesNothing) {
    const struct {
        const char* path;
        bool added;
    } cases[] = {
        {"/a/b.mp3", true},       {"/a/b.MP3", false},    {"/a/b.Mp3", false},
        {"/a/b.wav", false},      {"/a/mp3", false},      {"/a.mp3/b", false},
        {"/a/b.mp3.txt", false},  {"/a/b.txt.mp3", true}, {"/a/b.mp3.", false},
        {"/a/第1课 b.mp3", true},
    };
    PlayerRig rig;
    rig.Fill(1);
    rig.player.SelectPlaylistRow(0);
    std::vector<std::string> dropped;
    std::vector<std::string> expected = {PlayerRig::EntryPath(1)};
    for (const auto& c : cases) {
        dropped.push_back(c.path);
        if (c.added) {
            expected.push_back(c.path);
        }
    }

    rig.player.DropFiles(dropped);

    EXPECT_EQ(PlaylistPaths(rig.player.GetPlaylist()), expected);
    EXPECT_EQ(rig.player.GetPlaylist().Lyric(2), " ");
    EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), 0);
    // A drop changes only the list in memory: nothing is written, no tip appears, no later call is
    // asked of the host, and the highlight stays on row 0.
    EXPECT_FALSE(FileExists(rig.player.PlaylistFilePath()));
    EXPECT_TRUE(rig.host.tips.empty());
    EXPECT_TRUE(rig.host.laterDelays.empty());
}

// Entry 3 of five plays. Deleting an entry before it lowers playingEntry to 2, deleting one after
// it leaves 3, and deleting entry 3 itself gives 0 and is the one case that stops the player.
TEST(DeleteSelectedEntry, KeepsPlayingEntryOnTheSameEntry) {
    const struct {
        int deleted;
        int playingAfter;
        bool stops;
    } cases[] = {{1, 2, false}, {2, 2, false}, {3, 0, true}, {4, 3, false}, {5, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        PlayerRig rig;
        rig.Fill(5);
        rig.player.PlayPlaylistItem(3);
        rig.player.SelectPlaylistRow(c.deleted - 1);
        rig.media.TakeEvents();

        rig.player.DeleteSelectedEntry();

        const Playlist& playlist = rig.player.GetPlaylist();
        EXPECT_EQ(playlist.playingEntry, c.playingAfter);
        const std::vector<VirtualMediaPlayer::Call> calls = rig.TakeCalls();
        EXPECT_EQ(calls, c.stops ? std::vector{VirtualMediaPlayer::Call::Stop}
                                 : std::vector<VirtualMediaPlayer::Call>{});
        std::vector<std::string> left;
        for (int n = 1; n <= 5; ++n) {
            if (n != c.deleted) {
                left.push_back(PlayerRig::EntryPath(n));
            }
        }
        EXPECT_EQ(PlaylistPaths(playlist), left);
        for (int row = 0; row < 4; ++row) {
            // A row's text is only the file name, so the folder is put back in front before it is
            // compared with the path.
            EXPECT_EQ("/music/" + playlist.RowText(row), left[row]) << "rows follow the entries";
        }
        // The highlight keeps its row number and so lands on the entry that moved up. Deleting
        // entry 5 leaves no row 4, and the highlight falls back to the new last row, 3.
        EXPECT_EQ(playlist.SelectedRow(), std::min(c.deleted - 1, 3));
        if (c.playingAfter != 0) {
            // The number may have changed but must still lead to lesson3: after entry 1 is
            // deleted, that path is at entry 2.
            EXPECT_EQ(playlist.Path(c.playingAfter), PlayerRig::EntryPath(3));
        }
        EXPECT_EQ(rig.host.laterDelays, std::vector<int>{100});
        EXPECT_EQ(SavedPaths(rig.player), left);
    }
}

// Starting an entry does not highlight its row, so nothing is selected here even though entry 2
// plays. The deletion must not fall back to the playing entry.
TEST(DeleteSelectedEntry, WithoutSelectionDoesNothing) {
    PlayerRig rig;
    rig.Fill(3);
    rig.player.PlayPlaylistItem(2);
    rig.media.TakeEvents();
    rig.player.DeleteSelectedEntry();
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 3);
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 2);
    EXPECT_TRUE(rig.media.TakeEvents().empty());
    EXPECT_TRUE(rig.host.laterDelays.empty());
    EXPECT_FALSE(FileExists(rig.player.PlaylistFilePath()));
}

// No file is written in this case, unlike a cancelled AddFiles, which saves an empty list.
TEST(DeleteAllEntries, OnAnEmptyListDoesNothingAtAll) {
    PlayerRig rig;
    rig.player.DeleteAllEntries();
    EXPECT_TRUE(rig.media.Events().empty());
    EXPECT_TRUE(rig.host.laterDelays.empty());
    EXPECT_FALSE(FileExists(rig.player.PlaylistFilePath()));
}

// DeleteSelectedEntry sets playingEntry to 0 when it removes the playing entry; here it stays 3
// while the list is empty. Code that uses playingEntry as an index must therefore check it against
// Count first.
TEST(DeleteAllEntries, OnAFullListStopsEmptiesAndSavesButKeepsPlayingEntry) {
    PlayerRig rig;
    rig.Fill(5);
    rig.player.SelectPlaylistRow(2);
    rig.player.PlayPlaylistItem(3);
    rig.media.TakeEvents();

    rig.player.DeleteAllEntries();

    EXPECT_EQ(rig.TakeCalls(), std::vector{VirtualMediaPlayer::Call::Stop});
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 0);
    EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), -1);
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 3);
    EXPECT_EQ(rig.host.laterDelays, std::vector<int>{100});
    // The emptied list is written as a playlist file that reads back with no entries, so the file
    // exists although the list is empty.
    EXPECT_TRUE(SavedPaths(rig.player).empty());
}

TEST(OpenPaths, AddsTheFilesSavesAndPlaysTheFirst) {
    PlayerRig rig;
    const std::string first = rig.dir.File("lesson 2.mp3");
    const std::string second = rig.dir.File("lesson 1.mp3");
    // The files have to exist, since OpenPaths refuses a path that it cannot find.
    Touch(first);
    Touch(second);
    rig.Fill(1);
    rig.media.TakeEvents();

    rig.player.OpenPaths({first, second});

    const Playlist& playlist = rig.player.GetPlaylist();
    EXPECT_EQ(PlaylistPaths(playlist),
              (std::vector<std::string>{PlayerRig::EntryPath(1), first, second}));
    EXPECT_EQ(SavedPaths(rig.player), PlaylistPaths(playlist));
    // The new files follow the one entry already there, so the first of them is entry 2 on row 1,
    // and the caption reads "2|3". The given order is kept: lesson 2 stays before lesson 1.
    EXPECT_EQ(playlist.SelectedRow(), 1);
    EXPECT_EQ(playlist.playingEntry, 2);
    EXPECT_EQ(rig.TakeOpened(), std::vector<std::string>{first});
    EXPECT_EQ(rig.player.GetStateFields().caption, "当前播放：lesson 2.mp3   2|3");
}

TEST(OpenPaths, TakesFoldersInNaturalOrderAndSkipsWhatIsNoMp3File) {
    PlayerRig rig;
    const std::string folder = rig.dir.File("课程");
    std::filesystem::create_directories(folder);
    Touch(folder + "/lesson10.mp3");
    Touch(folder + "/lesson9.mp3");
    Touch(folder + "/Lesson11.MP3");
    Touch(rig.dir.File("notes.txt"));
    const std::string single = rig.dir.File("single.mp3");
    Touch(single);
    // A path relative to the working directory must end up in the list as the full path, which is
    // why the expected entry is "single" and not "relative".
    const std::string relative =
        std::filesystem::relative(single, std::filesystem::current_path()).string();

    rig.player.OpenPaths(
        {rig.dir.File("notes.txt"), rig.dir.File("missing.mp3"), folder, relative});

    // The folder's tracks take the folder's place among the arguments, sorted by value (9, 10,
    // 11), and the single file follows them. Lesson11.MP3 is accepted because it comes from a
    // folder listing. The two refused arguments do not keep entry 1 from starting.
    EXPECT_EQ(PlaylistPaths(rig.player.GetPlaylist()),
              (std::vector<std::string>{folder + "/lesson9.mp3", folder + "/lesson10.mp3",
                                        folder + "/Lesson11.MP3", single}));
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 1);
}

// A file named directly must end in lower-case .mp3, so lesson.MP3 is refused with the same reason
// as notes.txt. The refusals are gathered into one tip, one line for each path in the given order,
// joined by "\r\n" with none after the last.
TEST(OpenPaths, NothingToAddSavesAndStartsNothingAndSaysWhy) {
    PlayerRig rig;
    Touch(rig.dir.File("notes.txt"));
    Touch(rig.dir.File("lesson.MP3"));
    rig.player.OpenPaths(
        {rig.dir.File("notes.txt"), rig.dir.File("missing.mp3"), rig.dir.File("lesson.MP3")});
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 0);
    EXPECT_FALSE(FileExists(rig.player.PlaylistFilePath()));
    EXPECT_TRUE(rig.media.Events().empty());
    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text,
              "无法打开：" + rig.dir.File("notes.txt") + "（不是.mp3文件）\r\n" + "无法打开：" +
                  rig.dir.File("missing.mp3") + "（文件不存在）\r\n" + "无法打开：" +
                  rig.dir.File("lesson.MP3") + "（不是.mp3文件）");
    EXPECT_EQ(rig.host.tips[0].tip, Tip::PlaylistNote);
}

// The first call adds lessons 1 and 2, the second finds only lesson3 new and starts it as entry 3,
// and the third adds nothing and leaves playingEntry at 3. Handing over the same folder again
// therefore never doubles its entries.
TEST(OpenPaths, AFolderHandedOverAgainAddsOnlyWhatTheListLacks) {
    PlayerRig rig;
    const std::string folder = rig.dir.File("课程");
    std::filesystem::create_directories(folder);
    Touch(folder + "/lesson1.mp3");
    Touch(folder + "/lesson2.mp3");
    rig.player.OpenPaths({folder});
    Touch(folder + "/lesson3.mp3");

    rig.player.OpenPaths({folder});
    rig.player.OpenPaths({folder});

    EXPECT_EQ(PlaylistPaths(rig.player.GetPlaylist()),
              (std::vector<std::string>{folder + "/lesson1.mp3", folder + "/lesson2.mp3",
                                        folder + "/lesson3.mp3"}));
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 3) << "the one new lesson plays";
}

// Rows of the same name name their folders too; every other row shows the
// file name alone.
TEST(ShownRows, NameTheFolderOfRowsThatShareAName) {
    // Only the last folder is named: the lesson1 files in NCE1 and NCE2 get " — NCE1" and " —
    // NCE2", while lesson2 stays bare. A file at the root or without a folder has nothing to add
    // and keeps its plain name even when it is shared, and one path entered twice shows two equal
    // rows.
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> shown;
    } cases[] = {
        {"distinct",
         {"/m/NCE1/lesson1.mp3", "/m/NCE1/lesson2.mp3"},
         {"lesson1.mp3", "lesson2.mp3"}},
        {"sameName",
         {"/m/NCE1/lesson1.mp3", "/m/NCE2/lesson2.mp3", "/m/NCE2/lesson1.mp3"},
         {"lesson1.mp3 — NCE1", "lesson2.mp3", "lesson1.mp3 — NCE2"}},
        {"sameEntryTwice",
         {"/m/课本/第1课.mp3", "/m/课本/第1课.mp3"},
         {"第1课.mp3 — 课本", "第1课.mp3 — 课本"}},
        {"atTheRootOrWithoutFolder",
         {"/lesson1.mp3", "lesson1.mp3", "a/lesson1.mp3"},
         {"lesson1.mp3", "lesson1.mp3", "lesson1.mp3 — a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows depend on the list alone, so a bare Playlist is enough and no player is built.
        Playlist playlist;
        for (const std::string& path : c.paths) {
            playlist.Add(path, " ");
        }
        EXPECT_EQ(playlist.ShownRows(), c.shown);
        // The row texts themselves (the caption's, the playlist file's) stay
        // the file names.
        EXPECT_EQ(playlist.RowText(0), c.shown[0].substr(0, c.shown[0].find(" — ")));
    }
}

}  // namespace
}  // namespace vorlan::test
