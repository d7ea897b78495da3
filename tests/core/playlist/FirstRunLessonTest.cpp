// The demonstration lesson at the first start: offered, highlighted and
// hinted at only while the data folder holds no playlist file at all; a
// learner's list, even an empty one, is what later starts show, so deleting
// the lesson is remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/playlist/FirstRunLesson.h"
#include "core/playlist/PlaylistFile.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

// Sets the lesson to offer for one test and clears it after.
class OfferedLesson {
  public:
    explicit OfferedLesson(const std::string& path) { SetFirstRunLesson(path); }
    ~OfferedLesson() { SetFirstRunLesson(""); }
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Case {
    const char* name;
    // What lies at the playlist's path before the start; nullptr for nothing.
    const char* playlistFile;
    bool lessonExists;
    bool lessonSet;
    bool offered;
};

const Case kCases[] = {
    {"first start", nullptr, true, true, true},
    {"learner's list", "Vorlan播放列表文件\r\n/music/a.mp3*歌词: ", true, true, false},
    {"list emptied by the learner", "Vorlan播放列表文件", true, true, false},
    {"empty file", "", true, true, false},
    {"file that is not a playlist", "something else", true, true, false},
    {"no lesson carried", nullptr, true, false, false},
    {"carried lesson missing", nullptr, false, true, false},
};

TEST(FirstRunLesson, OfferedOnlyWhenThereIsNoPlaylistFile) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir carried;
        const std::string lesson = carried.File(kDemoLessonName);
        if (c.lessonExists) {
            WriteBytes(lesson, "ID3");
        }
        OfferedLesson offer(c.lessonSet ? lesson : "");
        PlayerRig rig;
        if (c.playlistFile != nullptr) {
            WriteBytes(rig.player.PlaylistFilePath(), Utf8ToGb18030(c.playlistFile));
        }

        rig.player.LoadPlaylist();

        const Playlist& playlist = rig.player.GetPlaylist();
        if (c.offered) {
            EXPECT_EQ(PlaylistPaths(playlist), std::vector<std::string>({lesson}));
            EXPECT_EQ(playlist.SelectedRow(), 0);
            ASSERT_EQ(rig.host.tips.size(), 1u);
            EXPECT_EQ(rig.host.tips[0].text, "双击音频文件进行播放！");
            EXPECT_EQ(rig.host.tips[0].tip, Tip::PlaylistNote);
        } else {
            EXPECT_NE(PlaylistPaths(playlist), std::vector<std::string>({lesson}));
            EXPECT_TRUE(rig.host.tips.empty());
        }
        // Reading never writes: the file, or its absence, is as it was.
        EXPECT_EQ(std::filesystem::exists(rig.player.PlaylistFilePath()),
                  c.playlistFile != nullptr);
    }
}

// The lesson is saved with the list like any entry; once the learner deletes
// it, later starts stay without it.
TEST(FirstRunLesson, KeptOrDeletedLikeAnyEntry) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "kept");
        TempDir carried;
        const std::string lesson = carried.File(kDemoLessonName);
        WriteBytes(lesson, "ID3");
        OfferedLesson offer(lesson);
        TempDir data;
        std::vector<std::string> expected;
        {
            PlayerRig first(data.Path());
            first.player.LoadPlaylist();
            if (deleted) {
                first.player.DeleteSelectedEntry();
            } else {
                first.player.AddPlaylistEntry("/music/b.mp3");
                expected = {lesson, "/music/b.mp3"};
            }
            ASSERT_TRUE(first.player.SavePlaylist());
        }
        PlayerRig later(data.Path());
        later.player.LoadPlaylist();
        EXPECT_EQ(PlaylistPaths(later.player.GetPlaylist()), expected);
        EXPECT_TRUE(later.host.tips.empty());
    }
}

}  // namespace
}  // namespace vorlan::test
