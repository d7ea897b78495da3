// What keeps the learner's list: a file at the playlist's path that is not a
// playlist is moved aside, never overwritten; names the file cannot hold are
// refused; names stored as their bytes come back; failed saves are said; the
// data folder is tidied and checked at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/playlist/FolderListing.h"
#include "core/playlist/PlaylistFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

const std::string kHeaderBytes = Utf8ToGb18030(kPlaylistHeader);

std::vector<std::string> SavedPaths(const std::string& file) {
    const PlaylistFileRead read = ReadPlaylistFile(file);
    EXPECT_EQ(read.status, PlaylistFileRead::Status::Read) << read.reason;
    std::vector<std::string> paths;
    for (const PlaylistEntry& entry : read.entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void Touch(const std::string& path) {
    std::ofstream(path) << "ID3";
}

void ExpectTipAtPlaylist(const FakeHost& host, const std::string& text) {
    ASSERT_FALSE(host.tips.empty());
    EXPECT_EQ(host.tips.back().text, text);
    EXPECT_EQ(host.tips.back().tip, Tip::PlaylistNote);
}

// Things that may stand at the playlist's path and are not playlists. Each
// is moved aside whole; `same` tells the moved thing is the one made.
struct Stranger {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::function<bool(const std::string& path)> same;
    const char* reason;
};

bool HoldsBytes(const std::string& path, const std::string& bytes) {
    return !std::filesystem::is_symlink(path) && ReadFileBytes(path) == bytes;
}

const std::string kWrongHeader = "播放列表\r\n/x/a.mp3*歌词: ";
std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(255 - i);
    }
    return bytes;
}

const Stranger kStrangers[] = {
    {"wrong first line", [](const std::string& p) { std::ofstream(p) << kWrongHeader; },
     [](const std::string& p) { return HoldsBytes(p, kWrongHeader); },
     "第一行不是“Vorlan播放列表文件”"},
    {"binary garbage", [](const std::string& p) { std::ofstream(p) << Garbage(); },
     [](const std::string& p) { return HoldsBytes(p, Garbage()); },
     "第一行不是“Vorlan播放列表文件”"},
    {"a folder",
     [](const std::string& p) {
         std::filesystem::create_directory(p);
         Touch(p + "/inside");
     },
     [](const std::string& p) { return std::filesystem::exists(p + "/inside"); }, "这是一个文件夹"},
    {"a file over the cap",
     [](const std::string& p) {
         std::ofstream(p) << kHeaderBytes;
         std::filesystem::resize_file(p, kMaxPlaylistBytes + 1);
     },
     [](const std::string& p) { return std::filesystem::file_size(p) == kMaxPlaylistBytes + 1; },
     "文件太大（超过16 MB）"},
    {"a fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     [](const std::string& p) { return std::filesystem::is_fifo(p); }, "不是普通文件"},
};

TEST(PlaylistSafety, FileThatIsNotAPlaylistIsMovedAsideAtStartUp) {
    for (const Stranger& s : kStrangers) {
        SCOPED_TRACE(s.name);
        PlayerRig rig;
        const std::string path = rig.player.PlaylistFilePath();
        s.make(path);

        rig.player.LoadPlaylist();
        EXPECT_EQ(rig.player.GetPlaylist().Count(), 0);
        EXPECT_TRUE(s.same(path)) << "reading leaves it alone";

        EXPECT_EQ(rig.player.TidyDataFolder(), "播放列表文件不是播放列表（" +
                                                   std::string(s.reason) +
                                                   "），已改名保留为“Vorlan播放列表.ini.bak”。");
        EXPECT_TRUE(s.same(path + ".bak"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));

        rig.player.AddFiles({"/x/a.mp3"});
        EXPECT_EQ(SavedPaths(path), std::vector<std::string>{"/x/a.mp3"});
        EXPECT_TRUE(s.same(path + ".bak"));
        EXPECT_EQ(rig.player.TidyDataFolder(), "") << "said once";
    }
}

// Backups of earlier runs stay; the new one takes the first free name.
TEST(PlaylistSafety, MovedAsideFileTakesTheNextFreeName) {
    const struct {
        std::vector<std::string> taken;
        const char* expected;
    } cases[] = {
        {{".bak"}, ".bak2"},
        {{".bak", ".bak2"}, ".bak3"},
        {{".bak2"}, ".bak"},
        {{".backup", ".bak.bak"}, ".bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        PlayerRig rig;
        const std::string path = rig.player.PlaylistFilePath();
        for (const std::string& suffix : c.taken) {
            std::ofstream(path + suffix) << "earlier " << suffix;
        }
        std::ofstream(path) << kWrongHeader;

        rig.player.LoadPlaylist();
        const std::string note = rig.player.TidyDataFolder();

        EXPECT_NE(note.find(std::string("“Vorlan播放列表.ini") + c.expected + "”"),
                  std::string::npos)
            << note;
        EXPECT_EQ(ReadFileBytes(path + c.expected), kWrongHeader);
        for (const std::string& suffix : c.taken) {
            EXPECT_EQ(ReadFileBytes(path + suffix), "earlier " + suffix);
        }
    }
}

// The first save moves the file aside even when start-up did not run.
TEST(PlaylistSafety, FirstSaveMovesTheFileAsideFirst) {
    PlayerRig rig;
    const std::string path = rig.player.PlaylistFilePath();
    std::ofstream(path) << kWrongHeader;
    rig.player.LoadPlaylist();

    rig.player.AddFiles({"/x/a.mp3"});

    EXPECT_EQ(ReadFileBytes(path + ".bak"), kWrongHeader);
    EXPECT_EQ(SavedPaths(path), std::vector<std::string>{"/x/a.mp3"});
    ExpectTipAtPlaylist(rig.host, "双击音频文件进行播放！");
}

// When no backup name is free, the file stays, and nothing is written over it
// during the whole run.
TEST(PlaylistSafety, FileThatCannotBeMovedAsideIsNeverOverwritten) {
    PlayerRig rig;
    const std::string path = rig.player.PlaylistFilePath();
    std::ofstream(path + ".bak") << "taken";
    for (int n = 2; n <= 1000; ++n) {
        std::ofstream(path + ".bak" + std::to_string(n)) << "taken";
    }
    std::ofstream(path) << kWrongHeader;
    rig.player.LoadPlaylist();

    const std::string blocked =
        "原来的播放列表文件不是播放列表，又无法改名保留（备份文件名已全部占用），"
        "本次运行不保存播放列表";
    EXPECT_EQ(rig.player.TidyDataFolder(), blocked + "。");
    rig.player.AddFiles({"/x/a.mp3"});
    ExpectTipAtPlaylist(rig.host, "保存失败：" + blocked);
    std::string error;
    EXPECT_FALSE(rig.player.SavePlaylist(&error));
    EXPECT_EQ(error, blocked);

    EXPECT_EQ(ReadFileBytes(path), kWrongHeader);
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 1) << "the list itself still works";
}

TEST(PlaylistSafety, EmptyFileIsAnEmptyPlaylist) {
    PlayerRig rig;
    const std::string path = rig.player.PlaylistFilePath();
    std::ofstream{path};
    rig.player.LoadPlaylist();
    EXPECT_EQ(rig.player.TidyDataFolder(), "");
    ASSERT_TRUE(rig.player.SavePlaylist());
    EXPECT_EQ(ReadFileBytes(path), kHeaderBytes);
    EXPECT_EQ(NamesIn(rig.dir.Path()), std::set<std::string>{"Vorlan播放列表.ini"});
}

// A playlist kept elsewhere and linked into the data folder is updated where
// it is, and the link stays.
TEST(PlaylistSafety, LinkedPlaylistIsUpdatedThroughItsLink) {
    PlayerRig rig;
    const std::string path = rig.player.PlaylistFilePath();
    std::filesystem::create_directory(rig.dir.File("sync"));
    const std::string real = rig.dir.File("sync/list.ini");
    std::ofstream(real) << kHeaderBytes << "\r\n/x/a.mp3" << Utf8ToGb18030(kLyricSeparator) << " ";
    std::filesystem::create_symlink("sync/list.ini", path);

    rig.player.LoadPlaylist();
    EXPECT_EQ(rig.player.TidyDataFolder(), "");
    rig.player.AddFiles({"/x/b.mp3"});

    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(SavedPaths(real), (std::vector<std::string>{"/x/a.mp3", "/x/b.mp3"}));
    EXPECT_EQ(NamesIn(rig.dir.File("sync")), std::set<std::string>{"list.ini"});
}

// Lessons unpacked from a Windows archive have names in GBK bytes, which are
// no UTF-8; they are written as their bytes and found again after a restart,
// beside names in UTF-8 and in other 8-bit encodings.
TEST(PlaylistSafety, NamesThatAreNotUtf8SurviveARestart) {
    PlayerRig rig;
    const std::string folder = rig.dir.File("lessons");
    std::filesystem::create_directory(folder);
    const std::vector<std::string> names = {
        "\xB5\xDA"
        "1\xBF\xCE.mp3",  // 第1课 in GBK
        "\xB5\xDA"
        "2\xBF\xCE.mp3",  // 第2课 in GBK
        "caf\xE9.mp3",    // Latin-1
        "第3课.mp3",      // UTF-8
    };
    for (const std::string& name : names) {
        Touch(folder + "/" + name);
    }
    rig.player.AddFolder(folder);
    const std::vector<std::string> added = PlaylistPaths(rig.player.GetPlaylist());
    ASSERT_EQ(added.size(), names.size());

    PlayerRig restarted;
    std::filesystem::copy_file(rig.player.PlaylistFilePath(), restarted.player.PlaylistFilePath());
    restarted.player.LoadPlaylist();
    EXPECT_EQ(PlaylistPaths(restarted.player.GetPlaylist()), added);
    EXPECT_EQ(restarted.player.TidyDataFolder(), "");
}

// The decoded text is the path whenever it names a file; the line's bytes
// only when they name one and the text does not.
TEST(PlaylistSafety, StoredBytesAreTakenOnlyWhenTheyNameAFile) {
    PlayerRig rig;
    const std::string folder = rig.dir.File("l");
    std::filesystem::create_directory(folder);
    const std::string gbk = folder +
                            "/\xB5\xDA"
                            "1\xBF\xCE.mp3";
    const std::string text = folder + "/第1课.mp3";
    const std::string line = kHeaderBytes + "\r\n" + gbk + Utf8ToGb18030(kLyricSeparator) + " ";
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string expected;
    } cases[] = {
        {"only the bytes name a file", {gbk}, gbk},
        {"only the text names a file", {text}, text},
        {"both do", {gbk, text}, text},
        {"neither does", {}, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        for (const std::string& file : c.files) {
            Touch(file);
        }
        ASSERT_TRUE(WriteFileAtomic(rig.player.PlaylistFilePath(), line));
        EXPECT_EQ(SavedPaths(rig.player.PlaylistFilePath()), std::vector<std::string>{c.expected});
    }
    const std::optional<std::vector<StoredPlaylistEntry>> stored = ParsePlaylistBytes(line);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].entry.path, text);
    EXPECT_EQ((*stored)[0].pathBytes, gbk);
}

// A name with a line break or the separator cannot be kept in the line-based
// file; every way of adding refuses it and names it, and adds the rest.
TEST(PlaylistSafety, NamesTheFileCannotHoldAreRefusedWithATip) {
    const struct {
        const char* name;
        std::function<void(PlayerRig& rig, const std::vector<std::string>& paths)> add;
        bool saves;
    } ways[] = {
        {"file dialog", [](PlayerRig& rig, const auto& paths) { rig.player.AddFiles(paths); },
         true},
        {"folder dialog",
         [](PlayerRig& rig, const auto&) { rig.player.AddFolder(rig.dir.File("in")); }, true},
        {"drop", [](PlayerRig& rig, const auto& paths) { rig.player.DropFiles(paths); }, false},
        {"command line", [](PlayerRig& rig, const auto& paths) { rig.player.OpenPaths(paths); },
         true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        PlayerRig rig;
        std::filesystem::create_directory(rig.dir.File("in"));
        const std::vector<std::string> paths = {
            rig.dir.File("in/a\nb.mp3"), rig.dir.File("in/c\rd.mp3"),
            rig.dir.File("in/e*歌词:f.mp3"),
            // The separator in GBK bytes, as a name from a Windows archive holds it.
            rig.dir.File("in/g*\xB8\xE8\xB4\xCA:h.mp3"), rig.dir.File("in/ok.mp3")};
        for (const std::string& path : paths) {
            Touch(path);
        }

        way.add(rig, paths);

        EXPECT_EQ(PlaylistPaths(rig.player.GetPlaylist()), std::vector<std::string>{paths[4]});
        const std::string refusedTip =
            "无法添加：a b.mp3（文件名中有换行符）\r\n"
            "无法添加：c d.mp3（文件名中有换行符）\r\n"
            "无法添加：e*歌词:f.mp3（文件名中有“*歌词:”）\r\n"
            "无法添加：g*\xB8\xE8\xB4\xCA:h.mp3（文件名中有“*歌词:”）";
        const auto shown =
            std::find_if(rig.host.tips.begin(), rig.host.tips.end(),
                         [&](const FakeHost::ShownTip& tip) { return tip.text == refusedTip; });
        ASSERT_NE(shown, rig.host.tips.end());
        EXPECT_EQ(shown->tip, Tip::PlaylistNote);
        if (way.saves) {
            EXPECT_EQ(SavedPaths(rig.player.PlaylistFilePath()),
                      std::vector<std::string>{paths[4]});
        }
    }
}

// Damaged bytes in a list an editor saved are carried; a field whose bytes
// would be written as the separator becomes the default field, so that the
// next save does not lose the entry.
TEST(PlaylistSafety, FieldThatWouldBeWrittenAsASeparatorBecomesTheDefault) {
    PlayerRig rig;
    const std::string path = rig.player.PlaylistFilePath();
    std::ofstream(path) << "\xEF\xBB\xBFVorlan播放列表文件\n/x/a.mp3*歌词:*\xB8\xE8\xB4\xCA:x\n"
                        << "/x/b.mp3*歌词:f.lrc\n";
    rig.player.LoadPlaylist();
    ASSERT_EQ(rig.player.GetPlaylist().Count(), 2);
    EXPECT_EQ(rig.player.GetPlaylist().Lyric(1), " ");
    EXPECT_EQ(rig.player.GetPlaylist().Lyric(2), "f.lrc");
    ASSERT_TRUE(rig.player.SavePlaylist());
    EXPECT_EQ(SavedPaths(path), (std::vector<std::string>{"/x/a.mp3", "/x/b.mp3"}));
}

TEST(PlaylistSafety, LongListOfRefusedNamesIsCut) {
    PlayerRig rig;
    std::vector<std::string> paths;
    for (int i = 1; i <= 7; ++i) {
        paths.push_back("/x/" + std::to_string(i) + "\n.mp3");
    }
    rig.player.DropFiles(paths);
    ExpectTipAtPlaylist(rig.host,
                        "无法添加：1 .mp3（文件名中有换行符）\r\n"
                        "无法添加：2 .mp3（文件名中有换行符）\r\n"
                        "无法添加：3 .mp3（文件名中有换行符）\r\n"
                        "无法添加：4 .mp3（文件名中有换行符）\r\n"
                        "无法添加：5 .mp3（文件名中有换行符）\r\n"
                        "……共7个文件无法添加");
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 0);
}

// Every edit that saves says so when the save fails, in place of its usual
// tip; the list itself keeps the edit.
TEST(PlaylistSafety, FailedSaveAfterAnEditIsShownInATip) {
    const struct {
        const char* name;
        std::function<void(Player& player)> edit;
        int count;
    } edits[] = {
        {"add files", [](Player& p) { p.AddFiles({"/x/new.mp3"}); }, 3},
        {"add a cancelled folder", [](Player& p) { p.AddFolder(std::nullopt); }, 2},
        {"delete the selected entry", [](Player& p) { p.DeleteSelectedEntry(); }, 1},
        {"delete all entries", [](Player& p) { p.DeleteAllEntries(); }, 0},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        PlayerRig rig;
        rig.Fill(2);
        rig.player.SelectPlaylistRow(0);
        // The playlist leads into a folder that is not there.
        std::filesystem::create_symlink("gone/list.ini", rig.player.PlaylistFilePath());

        e.edit(rig.player);

        ASSERT_EQ(rig.host.tips.size(), 1u);
        ExpectTipAtPlaylist(rig.host, "保存失败：无法创建临时文件：文件或文件夹不存在");
        EXPECT_EQ(rig.player.GetPlaylist().Count(), e.count);
    }
}

// Listing a folder never throws: whatever stands in it, only its regular MP3
// files (a link to one included) are listed; what cannot be listed is empty.
TEST(FolderListing, ListsOnlyRegularMp3FilesAndNeverThrows) {
    TempDir dir;
    const std::string folder = dir.File("in");
    std::filesystem::create_directory(folder);
    Touch(folder + "/b.mp3");
    Touch(folder + "/a.mp3.txt");
    std::filesystem::create_directory(folder + "/folder.mp3");
    ASSERT_EQ(::mkfifo((folder + "/fifo.mp3").c_str(), 0600), 0);
    std::filesystem::create_symlink("nowhere.mp3", folder + "/dangling.mp3");
    std::filesystem::create_symlink("b.mp3", folder + "/link.mp3");
    std::filesystem::create_symlink("link2.mp3", folder + "/loop.mp3");
    std::filesystem::create_symlink("loop.mp3", folder + "/link2.mp3");

    std::vector<std::string> listed;
    ASSERT_NO_THROW(listed = ListMp3Files(folder));
    EXPECT_EQ(listed, (std::vector<std::string>{folder + "/b.mp3", folder + "/link.mp3"}));
    for (const std::string& other : {dir.File("missing"), folder + "/b.mp3", std::string()}) {
        ASSERT_NO_THROW(listed = ListMp3Files(other));
        EXPECT_TRUE(listed.empty()) << other;
    }
}

TEST(DataFolder, StartUpRemovesStaleTemporaryFilesWhereThePlayerWrites) {
    PlayerRig rig;
    for (const char* folder : {"记错本", "temp", "Encoder"}) {
        std::filesystem::create_directory(rig.dir.File(folder));
    }
    const std::vector<std::string> stale = {
        "Vorlan播放列表.ini.vorlan-tmp-Ab3dE9", "字体设置.ini.vorlan-tmp-000000",
        "记错本/2019-03-15 09-05.txt.vorlan-tmp-x1y2z3", "temp/temp.bat.vorlan-tmp-qwerty"};
    const std::vector<std::string> kept = {"Vorlan播放列表.ini.backup", "Vorlan播放列表.ini.bak",
                                           "Encoder/lame.vorlan-tmp-Ab3dE9",
                                           "temp/x.vorlan-tmp-Ab3dE9.txt"};
    for (const std::string& name : stale) {
        Touch(rig.dir.File(name));
    }
    for (const std::string& name : kept) {
        Touch(rig.dir.File(name));
    }

    EXPECT_EQ(rig.player.TidyDataFolder(), "");

    for (const std::string& name : stale) {
        EXPECT_FALSE(std::filesystem::exists(rig.dir.File(name))) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(std::filesystem::exists(rig.dir.File(name))) << name;
    }
}

TEST(DataFolder, FolderThatCannotBeWrittenIsSaidOnce) {
    const struct {
        const char* dataFolder;
        bool isFile;
        const char* reason;
    } cases[] = {
        {"missing", false, "文件或文件夹不存在"},
        {"file", true, "路径中有一部分不是文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataFolder);
        PlayerRig rig(c.dataFolder);
        if (c.isFile) {
            std::ofstream(rig.dataDir) << "x";
        }
        rig.player.LoadPlaylist();
        EXPECT_EQ(rig.player.TidyDataFolder(), "数据文件夹无法写入：" + rig.dataDir + "（" +
                                                   c.reason +
                                                   "），播放列表、设置和记错本将无法保存。");
        EXPECT_TRUE(rig.host.tips.empty());
    }
}

}  // namespace
}  // namespace vorlan::test
