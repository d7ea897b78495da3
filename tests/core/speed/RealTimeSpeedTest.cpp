// The speed played in real time: with the speed menu's item checked, the
// speed box's speed goes to the media player at once and for every track
// started later, with nothing else of the lesson touched; unchecked, and while
// a speed-changed copy plays, the media plays at 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "support/Files.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

using Call = VirtualMediaPlayer::Call;

constexpr const char* kLrc = "[00:00.00]one\r\n[00:01.30]two\r\n[00:02.60]three\r\n";

// The rig's Player with one entry, "lesson.mp3", started and playing.
struct LessonRig : PlayerRig {
    std::string lesson = dir.File("lesson.mp3");
    std::string converted = dir.File("lesson1.wav");

    LessonRig() {
        std::ofstream(lesson, std::ios::binary) << "ID3\x03 the learner's lesson";
        std::ofstream(dir.File("lesson.lrc"), std::ios::binary) << kLrc;
        media.SetMediaLengthMs(4000);
        player.AddPlaylistEntry(lesson);
        player.PlaylistRowDoubleClicked(0);
        media.TakeEvents();
        player.TakeChanges();
    }
};

TEST(RealTimeSpeed, TheMenuItemDecidesWhetherTheSpeedBoxPlaysAtOnce) {
    const struct {
        bool checked;
        const char* speed;
        double played;
    } cases[] = {
        {false, "+30", 1.0},  {false, "-50", 1.0}, {true, "+30", 1.3},  {true, "-30", 0.7},
        {true, "-100", 0.33}, {true, "+200", 3.0}, {true, "+100", 2.0}, {true, "-50", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + (c.checked ? " checked" : " unchecked"));
        LessonRig rig;
        rig.player.ChooseSpeed(c.speed);
        rig.player.SetRealTimeSpeed(c.checked);
        EXPECT_DOUBLE_EQ(rig.media.Speed(), c.played);
        EXPECT_DOUBLE_EQ(rig.player.PlaybackSpeed(), c.played);
        EXPECT_EQ(rig.player.GetStateFields().realTimeSpeedChecked, c.checked);
        // Nothing is played again, stopped or reopened for it.
        EXPECT_TRUE(rig.TakeCalls().empty());
        EXPECT_TRUE(rig.host.tips.empty());
        // Unchecked again, the lesson goes back to its own speed.
        rig.player.SetRealTimeSpeed(false);
        EXPECT_DOUBLE_EQ(rig.media.Speed(), 1.0);
    }
}

TEST(RealTimeSpeed, HoldsForEveryTrackStartedLater) {
    LessonRig rig;
    rig.player.SetRealTimeSpeed(true);
    rig.player.PlaylistRowDoubleClicked(0);
    EXPECT_EQ(rig.TakeOpened(), std::vector<std::string>{rig.lesson});
    EXPECT_DOUBLE_EQ(rig.media.Speed(), 1.3);
}

// Another speed chosen in the middle of a pass: the media goes on where it
// stands at the new speed, and the engine keeps its line and its count.
TEST(RealTimeSpeed, AnotherSpeedMidLineKeepsTheLineTheCountAndThePosition) {
    LessonRig rig;
    rig.player.ChooseRepeatCount("3");
    rig.player.SetRealTimeSpeed(true);
    // Into the first line's second pass.
    for (int tick = 0; tick < 2000 && rig.player.GetStateFields().repeatCounter != "2"; ++tick) {
        rig.media.Advance(1);
        rig.player.PlaybackTick();
    }
    ASSERT_EQ(rig.player.GetStateFields().repeatCounter, "2");
    rig.media.Advance(200);
    rig.player.PlaybackTick();
    const int row = rig.player.Table().CurrentRow();
    const std::int64_t before = rig.media.GetPosition();
    rig.TakeCalls();

    rig.player.ChooseSpeed("-50");

    EXPECT_DOUBLE_EQ(rig.media.Speed(), 0.5);
    EXPECT_TRUE(rig.TakeCalls().empty());
    std::int64_t last = before;
    for (int tick = 0; tick < 100; ++tick) {
        rig.media.Advance(1);
        rig.player.PlaybackTick();
        EXPECT_GE(rig.media.GetPosition(), last);
        last = rig.media.GetPosition();
    }
    EXPECT_EQ(last, before + 50);  // half a millisecond a tick
    EXPECT_EQ(rig.player.Table().CurrentRow(), row);
    EXPECT_EQ(rig.player.GetStateFields().repeatCounter, "2");
    for (const VirtualMediaPlayer::Event& event : rig.media.TakeEvents()) {
        EXPECT_NE(event.call, Call::Play) << "no seek";
    }
}

TEST(RealTimeSpeed, ASpeedChangedCopyPlaysAtItsOwnTempo) {
    LessonRig rig;
    std::ofstream(rig.converted, std::ios::binary) << OurCopyBytes(100);
    rig.player.SetRealTimeSpeed(true);
    rig.player.SetSpeedCheck(true);
    rig.player.PlayConverted();
    ASSERT_EQ(rig.media.OpenPath(), rig.converted);
    EXPECT_DOUBLE_EQ(rig.media.Speed(), 1.0);
    // Another speed chosen while the copy plays leaves it at its tempo too.
    rig.player.ChooseSpeed("-50");
    EXPECT_DOUBLE_EQ(rig.media.Speed(), 1.0);
    EXPECT_DOUBLE_EQ(rig.player.PlaybackSpeed(), 1.0);

    // The entry's own file, once the speed box is cleared, plays at the speed.
    rig.player.SetSpeedCheck(false);
    rig.player.PlaylistRowDoubleClicked(0);
    ASSERT_EQ(rig.media.OpenPath(), rig.lesson);
    EXPECT_DOUBLE_EQ(rig.media.Speed(), 0.5);
}

TEST(RealTimeSpeed, TheStatusLineShowsTheSpeedInForceBeforeThePath) {
    LessonRig rig;
    EXPECT_EQ(rig.player.StatusLineTexts()[3], "播放路径：" + rig.lesson);
    rig.player.SetRealTimeSpeed(true);
    EXPECT_EQ(rig.player.StatusLineTexts()[3], "×1.3  ▏播放路径：" + rig.lesson);
    rig.player.ChooseSpeed("-100");
    EXPECT_EQ(rig.player.StatusLineTexts()[3], "×0.33  ▏播放路径：" + rig.lesson);
    rig.player.SetRealTimeSpeed(false);
    EXPECT_EQ(rig.player.StatusLineTexts()[3], "播放路径：" + rig.lesson);
}

// The engine's timer sleeps in real time: at a higher speed the media reaches
// the line's end sooner, and the sleep is shorter by as much. A lower speed
// chosen in the middle of a pass is heard only after the sound on its way:
// until the next seek the sleep stays that of the earlier speed.
TEST(RealTimeSpeed, TheEnginesSleepFollowsTheSpeed) {
    const struct {
        const char* speed;
        bool started;          // the lesson started again at the speed
        std::int64_t sleepMs;  // 100 media ms at the speed, less the margin of 10
    } cases[] = {
        {"+100", true, 40},  {"+30", true, 66},
        {"-50", true, 190},  {"-100", true, 250 /* the longest */},
        {"+100", false, 40}, {"-50", false, 90 /* at 1, the earlier */},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + (c.started ? " started" : " mid-pass"));
        LessonRig rig;
        rig.player.ChooseSpeed(c.speed);
        rig.player.SetRealTimeSpeed(true);
        if (c.started) {
            rig.player.PlaylistRowDoubleClicked(0);
        }
        rig.player.PlaybackTick();  // whatever the start leaves to do
        rig.media.Play(1201);       // 100 ms before the first line is finished
        rig.player.PlaybackTick();
        EXPECT_EQ(rig.player.TickSleepMs(), c.sleepMs);
    }
}

}  // namespace
}  // namespace vorlan::test
