// The line engine on its own: a stage over the virtual media player, the
// rows put in its table by hand, and what it asks of the rest of the player
// recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/LineEngine.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"

namespace vorlan {
namespace {

class RecordedEvents : public LineEngine::Events {
  public:
    int linesShown = 0;
    int trackEnds = 0;
    std::vector<int> linesDone;
    void ShowCurrentLine() override { ++linesShown; }
    void OnTrackEnd() override { ++trackEnds; }
    void OnLineDone(int row) override { linesDone.push_back(row); }
    void OnSpeakWindowOpened() override {}
    void OnSpeakWindowClosed() override {}
    void OnLinePlayedBack() override {}
};

class LineEngineTest : public ::testing::Test {
  protected:
    LineEngineTest() : stage(media, media, host, lyrics, "/nonexistent") {
        media.SetMediaLengthMs(3000);
        // Three lines of a second each.
        for (int line = 0; line < 3; ++line) {
            const std::string n = std::to_string(line + 1);
            stage.table.Append({std::to_string(line * 1000), "00:0" + std::to_string(line) + ".00",
                                n, "line " + n + "\r\n"});
        }
        stage.state.songPathText = "track.mp3";
    }

    // Plays the track from its start in steps of `stepMs`, ticking after
    // each, until the media stops or `maxTicks` ticks ran.
    int RunTrack(std::int64_t stepMs, int maxTicks) {
        engine.ArmTrackStart();
        engine.StartTrack();
        int ticks = 0;
        while (ticks < maxTicks && events.trackEnds == 0) {
            engine.Tick();
            media.Advance(stepMs);
            ++ticks;
        }
        return ticks;
    }

    VirtualMediaPlayer media;
    test::FakeHost host;
    test::FakeLyrics lyrics;
    PlayerStage stage;
    RecordedEvents events;
    LineEngine engine{stage, events};
};

// Each count plays every line that many times in the default mode, then the
// track's end is reported once, with the engine stopped.
TEST_F(LineEngineTest, EveryLinePlaysAsOftenAsTheCountThenTheTrackEndsOnce) {
    for (const char* count : {"1", "2", "3"}) {
        SCOPED_TRACE(count);
        stage.state.repeatCountText = count;
        stage.state.activeRepeatCount = count;
        events = RecordedEvents();
        const int ticks = RunTrack(50, 1000);
        const int passes = std::stoi(count) * 3;
        // 20 steps of 50 ms a pass, give or take the ticks at the bounds.
        EXPECT_GE(ticks, passes * 20 - 2);
        EXPECT_LE(ticks, passes * 20 + 2 * passes + 2);
        EXPECT_EQ(events.trackEnds, 1);
        EXPECT_TRUE(engine.IsStopped());
        // Each line is reported done once, after its last pass.
        EXPECT_EQ(events.linesDone, (std::vector<int>{0, 1, 2}));
    }
}

// A line started afresh after a line's end was passed plays as pass 1 whole:
// nothing of the line before is counted on it.
TEST_F(LineEngineTest, PlayLineStartsAfreshAfterALineEnd) {
    stage.state.repeatCountText = "2";
    stage.state.activeRepeatCount = "2";
    engine.ArmTrackStart();
    engine.StartTrack();
    media.Advance(1001);
    engine.Tick();
    ASSERT_TRUE(engine.LineEndPassed());
    engine.PlayLine(2);
    EXPECT_FALSE(engine.LineEndPassed());
    EXPECT_EQ(stage.state.repeatCounter, "1");
    engine.Tick();
    EXPECT_EQ(stage.state.repeatCounter, "1") << "no pass counted at once";
    EXPECT_EQ(media.GetPosition(), 2000);
    EXPECT_TRUE(events.linesDone.empty());
}

// A click arms the row chosen as pass 1 and plays it from its start; a row
// below the table leaves none current.
TEST_F(LineEngineTest, JumpToRowArmsTheRowChosen) {
    engine.ArmTrackStart();
    engine.StartTrack();
    engine.JumpToRow(2);
    EXPECT_EQ(stage.table.CurrentRow(), 2);
    EXPECT_TRUE(stage.state.lineLoopArmed);
    EXPECT_EQ(stage.state.lineStartText, "2000");
    EXPECT_EQ(stage.state.lineEndText, "3000");  // the last row ends at the length
    EXPECT_EQ(stage.state.repeatCounter, "1");
    EXPECT_EQ(media.GetPosition(), 2000);

    engine.JumpToRow(-1);
    EXPECT_EQ(stage.table.CurrentRow(), -1);
    EXPECT_EQ(stage.state.lineStartText, "");
}

// A track as it is loaded ends its first line at the next row's start as it
// stands; a line chosen or reached ends at the media's length when it is the
// last.
TEST_F(LineEngineTest, ArmLineEndsAsAskedForTheLastRow) {
    const struct {
        LineEngine::LineEnd end;
        const char* lineEnd;
    } cases[] = {{LineEngine::LineEnd::NextStartOrLength, "3000"},
                 {LineEngine::LineEnd::NextStart, ""}};
    engine.StartTrack();
    for (const auto& c : cases) {
        engine.ArmLine(2, c.end);
        EXPECT_EQ(stage.state.lineEndText, c.lineEnd);
        EXPECT_TRUE(stage.state.lineLoopArmed);
    }
}

}  // namespace
}  // namespace vorlan
