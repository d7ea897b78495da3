// The playlist file: its exact bytes, reading it back in any encoding an
// editor saves, the files that are not playlists, the lines the program never
// writes, names stored as their bytes, and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "core/playlist/PlaylistFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

// "Vorlan播放列表文件" in GBK.
const std::string kHeaderBytes = "Vorlan\xB2\xA5\xB7\xC5\xC1\xD0\xB1\xED\xCE\xC4\xBC\xFE";
// "*歌词:" in GBK.
const std::string kSeparatorBytes = "*\xB8\xE8\xB4\xCA:";

// A missing file reads as "<missing>", so it cannot pass for an empty one.
std::string FileBytes(const std::string& path) {
    return ReadFileBytes(path).value_or("<missing>");
}

// Path and Lyric count entries from 1, so the loop includes Count(); RowText in the next helper
// counts from 0 and stops one short of it.
std::vector<PlaylistEntry> Entries(const Playlist& playlist) {
    std::vector<PlaylistEntry> entries;
    for (int n = 1; n <= playlist.Count(); ++n) {
        entries.push_back({playlist.Path(n), playlist.Lyric(n)});
    }
    return entries;
}

std::vector<std::string> Rows(const Playlist& playlist) {
    std::vector<std::string> rows;
    for (int row = 0; row < playlist.Count(); ++row) {
        rows.push_back(playlist.RowText(row));
    }
    return rows;
}

TEST(PlaylistFile, SavesExactlyTheFormatInGbkAndReadsItBack) {
    PlayerRig rig;
    rig.player.AddPlaylistEntry("/home/a/My Music/lesson 1.mp3");
    rig.player.AddPlaylistEntry("/数据/第1课.mp3");
    rig.player.AddPlaylistEntry("plain.mp3", "kept.lrc");

    rig.player.SavePlaylist();

    // Line breaks stand between lines, with none after the last. The "1" is a literal of its own
    // because a hex escape takes every hex digit that follows: "\xDA1" would be one escape, not a
    // byte and a digit.
    const std::string expected = kHeaderBytes + "\r\n/home/a/My Music/lesson 1.mp3" +
                                 kSeparatorBytes + " \r\n/\xCA\xFD\xBE\xDD/\xB5\xDA" + "1" +
                                 "\xBF\xCE.mp3" + kSeparatorBytes + " \r\nplain.mp3" +
                                 kSeparatorBytes + "kept.lrc";
    EXPECT_EQ(FileBytes(rig.player.PlaylistFilePath()), expected);

    PlayerRig other;
    // copy_file throws when the target exists, so this relies on the second rig not having saved
    // yet.
    std::filesystem::copy_file(rig.player.PlaylistFilePath(), other.player.PlaylistFilePath());
    other.player.LoadPlaylist();
    const Playlist& loaded = other.player.GetPlaylist();
    EXPECT_EQ(Entries(loaded), Entries(rig.player.GetPlaylist()));
    EXPECT_EQ(Rows(loaded), (std::vector<std::string>{"lesson 1.mp3", "第1课.mp3", "plain.mp3"}));
    EXPECT_EQ(loaded.SelectedRow(), -1);
    EXPECT_EQ(loaded.playingEntry, 0);
    EXPECT_TRUE(other.player.TakeChanges() & kPlaylistChanged);
}

TEST(PlaylistFile, EmptyPlaylistIsTheHeaderAloneAndReadsBackEmpty) {
    PlayerRig rig;
    rig.player.SavePlaylist();
    EXPECT_EQ(FileBytes(rig.player.PlaylistFilePath()), kHeaderBytes);

    // Fill changes the list in memory only, so the file still holds the bare header; loading it
    // must replace the two entries and drop the selection.
    rig.Fill(2);
    rig.player.SelectPlaylistRow(1);
    rig.player.LoadPlaylist();
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 0);
    EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), -1);
}

TEST(PlaylistFile, FileThatIsNotAPlaylistLeavesThePlaylistAndTheFileAsTheyWere) {
    const std::string entryLine = "\r\n/x/new.mp3" + kSeparatorBytes + " ";
    // The first line must equal the header exactly once decoded; after a UTF-8 mark the GBK bytes
    // no longer give it. substr(6) cuts off "Vorlan" so that only its case differs, and substr(2)
    // cuts off the leading line break so that the entry really comes first. Even an empty file
    // does not clear the list.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8 byte-order mark before gbk", "\xEF\xBB\xBF" + kHeaderBytes + entryLine},
        {"trailing space", kHeaderBytes + " " + entryLine},
        {"leading space", " " + kHeaderBytes + entryLine},
        {"other case", "vorlan" + kHeaderBytes.substr(6) + entryLine},
        {"empty file", ""},
        {"entry line first", entryLine.substr(2) + "\r\n" + kHeaderBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        rig.Fill(2);
        rig.player.SelectPlaylistRow(1);
        ASSERT_TRUE(WriteFileAtomic(rig.player.PlaylistFilePath(), c.bytes));
        // Takes the changes made by Fill and by the selection, so that the 0 below speaks for
        // LoadPlaylist alone.
        rig.player.TakeChanges();

        rig.player.LoadPlaylist();

        EXPECT_EQ(Entries(rig.player.GetPlaylist()),
                  (std::vector<PlaylistEntry>{{PlayerRig::EntryPath(1), " "},
                                              {PlayerRig::EntryPath(2), " "}}));
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), 1);
        EXPECT_EQ(rig.player.TakeChanges(), 0u);
        EXPECT_EQ(FileBytes(rig.player.PlaylistFilePath()), c.bytes);
    }
}

TEST(PlaylistFile, MissingFileLeavesThePlaylistAsItWas) {
    PlayerRig rig;
    rig.Fill(1);
    rig.player.LoadPlaylist();
    EXPECT_EQ(rig.player.GetPlaylist().Count(), 1);
}

TEST(PlaylistFile, SkipsLinesTheProgramNeverWrites) {
    const std::string sep = kSeparatorBytes;
    // A line needs a path, the separator and a non-empty field right after it. Where two
    // separators meet, that field is empty, and the space after the second does not count. For
    // kept2 the field is f.lrc, and the text from its second separator on is ignored.
    const std::string bytes =
        kHeaderBytes + "\r\n" +                                         // empty line follows
        "\r\n/a/kept1.mp3" + sep + " " + "\r\n/a/no separator.mp3" +    // no separator
        "\r\n/a/nothing after.mp3" + sep +                              // nothing after it
        "\r\n" + sep + " " +                                            // empty path
        "\r\n/a/empty field.mp3" + sep + sep + " " +                    // empty field
        "\r\n/a/kept2.mp3" + sep + "f.lrc" + sep + "dropped" + "\r\n";  // final line break
    PlayerRig rig;
    ASSERT_TRUE(WriteFileAtomic(rig.player.PlaylistFilePath(), bytes));
    rig.player.LoadPlaylist();
    EXPECT_EQ(Entries(rig.player.GetPlaylist()),
              (std::vector<PlaylistEntry>{{"/a/kept1.mp3", " "}, {"/a/kept2.mp3", "f.lrc"}}));
}

// A list that an editor saved in another encoding or with other line breaks
// loads, and the next save writes it back in the player's own form.
TEST(PlaylistFile, ReadsTheEncodingsAndLineBreaksEditorsWrite) {
    const std::string text = "Vorlan播放列表文件\r\n/x/第1课.mp3*歌词: \r\n/x/b.mp3*歌词:f.lrc";
    const struct {
        const char* name;
        TextForm form;
        bool finalBreak;
    } cases[] = {
        {"utf-8", {TextEncoding::Utf8, false, LineBreakStyle::CrLf}, false},
        {"utf-8 with lf and a final break", {TextEncoding::Utf8, false, LineBreakStyle::Lf}, true},
        {"utf-8 with a byte-order mark", {TextEncoding::Utf8, true, LineBreakStyle::CrLf}, false},
        {"utf-8 with cr", {TextEncoding::Utf8, false, LineBreakStyle::Cr}, false},
        {"gbk with lf", {TextEncoding::Gb18030, false, LineBreakStyle::Lf}, true},
        {"utf-16 little-endian", {TextEncoding::Utf16LE, true, LineBreakStyle::CrLf}, false},
        {"utf-16 big-endian", {TextEncoding::Utf16BE, true, LineBreakStyle::Lf}, false},
    };
    const std::vector<PlaylistEntry> expected = {{"/x/第1课.mp3", " "}, {"/x/b.mp3", "f.lrc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        const std::string path = rig.player.PlaylistFilePath();
        ASSERT_TRUE(
            WriteFileAtomic(path, EncodeTextFile(c.finalBreak ? text + "\r\n" : text, c.form)));

        rig.player.LoadPlaylist();
        EXPECT_EQ(Entries(rig.player.GetPlaylist()), expected);
        // An empty note means that the file was accepted as a playlist; otherwise it would have
        // been moved aside and the note would say so.
        EXPECT_EQ(rig.player.TidyDataFolder(), "");
        ASSERT_TRUE(rig.player.SavePlaylist());

        // Whatever form was read, the saved bytes are GBK with CR LF and no final break, so the
        // expected value is built from text alone, even where finalBreak is set.
        EXPECT_EQ(FileBytes(path), Utf8ToGb18030(text));
        EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
}

TEST(PlaylistFile, ParsesOnlyTextThatStartsWithTheHeader) {
    // No value means that the text is not a playlist, while a header without entries gives an
    // empty vector. One blank line before the header is enough for the former; blank lines after
    // it are ignored.
    EXPECT_FALSE(ParsePlaylistText(""));
    EXPECT_FALSE(ParsePlaylistText("\r\nVorlan播放列表文件"));
    EXPECT_EQ(ParsePlaylistText("Vorlan播放列表文件\r\n"), std::vector<PlaylistEntry>{});
    EXPECT_EQ(ParsePlaylistText("Vorlan播放列表文件\r\n\r\n\r\n"), std::vector<PlaylistEntry>{});
}

// Holds the size of files this process may write at `limit` bytes for its
// lifetime; a larger write fails as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG
        // instead, which the save can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        // Only the soft limit is lowered. The hard limit stays, so that the destructor may raise
        // the soft one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit is lifted before the signal gets its old handling back, so that no write can meet
    // the limit while the signal would end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(PlaylistFile, FailedWriteLeavesTheOldFileWhole) {
    PlayerRig rig;
    rig.Fill(2);
    rig.player.SavePlaylist();
    const std::string old = FileBytes(rig.player.PlaylistFilePath());
    // The 198 further entries make the new file far larger than the old size plus ten bytes that
    // the limit below allows.
    for (int n = 3; n <= 200; ++n) {
        rig.player.AddPlaylistEntry(PlayerRig::EntryPath(n));
    }

    std::string error;
    {
        // The inner block ends the limit before the second save, which needs room for all 200
        // entries.
        const FileSizeLimit limit(old.size() + 10);
        EXPECT_FALSE(rig.player.SavePlaylist(&error));
    }
    EXPECT_EQ(error, "写入失败：文件太大");

    EXPECT_EQ(FileBytes(rig.player.PlaylistFilePath()), old);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(rig.dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
    EXPECT_TRUE(rig.player.SavePlaylist());
    EXPECT_EQ(ReadPlaylistFile(rig.player.PlaylistFilePath()).entries.size(), 200u);
}

}  // namespace
}  // namespace vorlan::test
