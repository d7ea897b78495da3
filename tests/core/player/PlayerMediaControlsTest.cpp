// The operations behind the desktop's media controls, on the virtual media
// player: the line a position falls in, stop and play again, and the picture
// of the playback that the desktop is given.
#include <gtest/gtest.h>

#include "core/engine/EngineFixture.h"
#include "core/player/Player.h"

namespace vorlan::test {
namespace {

// Lines at 1.5, 3, 4.5, 4.5 (two lines starting together) and 6 s.
constexpr const char* kLesson =
    "[00:01.50]one\r\n[00:03.00]two\r\n[00:04.50]three\r\n[00:04.50]three too\r\n"
    "[00:06.00]four\r\n";

struct SeekCase {
    std::int64_t ms;
    int row;
    const char* line;  // as the desktop is given it, without the line break
};

class SeekToPositionTest : public EngineFixture, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekToPositionTest, JumpsToTheLineThatHoldsThePositionAsAClickWould) {
    Load(kLesson, 8000, "3");
    ASSERT_EQ(State().repeatCounter, "0");
    player.SeekToPosition(GetParam().ms);

    EXPECT_EQ(Row(), GetParam().row);
    EXPECT_EQ(State().repeatCounter, "1");
    EXPECT_TRUE(State().lineLoopArmed);
    EXPECT_EQ(State().lineStartText, player.Table().Start(GetParam().row));
    EXPECT_EQ(media.GetPosition(), std::stoll(player.Table().Start(GetParam().row)));
    EXPECT_TRUE(media.IsPlaying());
    EXPECT_EQ(player.DescribePlayback().lineText, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Positions, SeekToPositionTest,
                         ::testing::Values(SeekCase{0, 0, "one"},        // before the first line
                                           SeekCase{1499, 0, "one"},     // still before it
                                           SeekCase{1500, 0, "one"},     // its start
                                           SeekCase{2999, 0, "one"},     // its last millisecond
                                           SeekCase{3000, 1, "two"},     // the next line's start
                                           SeekCase{4500, 2, "three"},   // two start: the first
                                           SeekCase{5999, 2, "three"},   //
                                           SeekCase{6000, 4, "four"},    // the last line
                                           SeekCase{7999, 4, "four"}));  // its end

using MediaControlsTest = EngineFixture;

TEST_F(MediaControlsTest, SeekWhilePausedResumesAsAClickDoes) {
    Load(kLesson, 8000);
    player.PausePlayback();
    player.SeekToPosition(3500);
    EXPECT_EQ(Row(), 1);
    EXPECT_TRUE(State().pauseEnabled);
    EXPECT_EQ(State().playbackTimerPeriod, 1);
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Playing);
}

TEST_F(MediaControlsTest, NothingLoadedIsStoppedAndOnlyPlayDoesAnything) {
    MediaStatus status = player.DescribePlayback();
    EXPECT_EQ(status.playback, PlaybackStatus::Stopped);
    EXPECT_EQ(status.trackNumber, 0u);
    EXPECT_FALSE(status.canPlay);
    EXPECT_FALSE(status.canPause);
    EXPECT_FALSE(status.canSeek);
    EXPECT_FALSE(status.canGoNext);
    for (void (Player::*operation)() : {&Player::TogglePlayback, &Player::PauseIfPlaying,
                                        &Player::StopPlayback, &Player::PlayOrResume}) {
        (player.*operation)();
        EXPECT_EQ(media.GetPosition(), -1);
    }
    player.SeekToPosition(1000);
    EXPECT_EQ(media.GetPosition(), -1);

    // With entries but none highlighted, Play starts the first.
    std::ofstream(dir.File("a.lrc"), std::ios::binary) << "[00:00.00]a line\r\n";
    media.SetMediaLengthMs(4000);
    player.AddPlaylistEntry(dir.File("a.mp3"));
    player.AddPlaylistEntry(dir.File("b.mp3"));
    player.SelectPlaylistRow(-1);
    EXPECT_TRUE(player.DescribePlayback().canPlay);
    player.PlayOrResume();
    status = player.DescribePlayback();
    EXPECT_EQ(status.playback, PlaybackStatus::Playing);
    EXPECT_EQ(player.GetPlaylist().SelectedRow(), 0);
    EXPECT_EQ(status.title, "a");
    EXPECT_EQ(status.filePath, dir.File("a.mp3"));
    EXPECT_EQ(status.lengthMs, 4000);
    EXPECT_EQ(status.lineText, "a line");
    EXPECT_EQ(status.trackNumber, 1u);
    EXPECT_TRUE(status.canGoNext);
    EXPECT_FALSE(status.canGoPrevious);
}

TEST_F(MediaControlsTest, StopRewindsAndPlayStartsTheTrackAgain) {
    Load(kLesson, 8000, "3");
    player.SeekToPosition(6500);
    media.Advance(300);
    player.TakeChanges();

    player.StopPlayback();
    EXPECT_NE(player.TakeChanges() & kPlaybackStopped, 0u);
    MediaStatus status = player.DescribePlayback();
    EXPECT_EQ(status.playback, PlaybackStatus::Stopped);
    EXPECT_EQ(status.title, "track");  // still loaded
    EXPECT_FALSE(media.IsPlaying());
    EXPECT_EQ(media.GetPosition(), 0);
    EXPECT_EQ(State().playbackTimerPeriod, 0);
    EXPECT_TRUE(State().resumeEnabled);
    EXPECT_EQ(Row(), 0);
    EXPECT_EQ(State().lineStartText, "1500");
    EXPECT_EQ(State().lineEndText, "3000");
    EXPECT_EQ(State().repeatCounter, "0");
    // Pause while stopped changes nothing; PlayPause plays.
    player.PauseIfPlaying();
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Stopped);

    player.TogglePlayback();
    status = player.DescribePlayback();
    EXPECT_EQ(status.playback, PlaybackStatus::Playing);
    EXPECT_TRUE(media.IsPlaying());
    EXPECT_EQ(media.GetPosition(), 0);
    EXPECT_EQ(State().playbackTimerPeriod, 1);
    EXPECT_TRUE(State().pauseEnabled);

    // Paused after a stop is paused, not stopped.
    player.TogglePlayback();
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Paused);
}

TEST_F(MediaControlsTest, TheEndOfTheListIsAStopAndPlayStartsAgain) {
    Load(kLesson, 8000);
    TickAt(8000);  // in order, one entry: nothing follows
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Stopped);
    EXPECT_NE(player.TakeChanges() & kPlaybackStopped, 0u);

    player.PlayOrResume();
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Playing);
    EXPECT_EQ(Row(), 0);
    EXPECT_TRUE(media.IsPlaying());

    // A click on a line after the end plays again, too.
    TickAt(8000);
    ASSERT_EQ(player.DescribePlayback().playback, PlaybackStatus::Stopped);
    player.JumpToRow(2);
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Playing);
}

TEST_F(MediaControlsTest, ANewTrackEndsTheStopAndIsANewTrackNumber) {
    Load(kLesson, 8000);
    const std::uint64_t first = player.DescribePlayback().trackNumber;
    player.StopPlayback();
    player.NextTrack();  // the last entry starts again
    const MediaStatus status = player.DescribePlayback();
    EXPECT_NE(status.trackNumber, first);
    // The new track plays, and the buttons and the desktop say so.
    EXPECT_EQ(status.playback, PlaybackStatus::Playing);
    EXPECT_FALSE(player.GetStateFields().resumeEnabled);
}

}  // namespace
}  // namespace vorlan::test
