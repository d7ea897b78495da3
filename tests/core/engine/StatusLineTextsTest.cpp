// The status line's four panes as the core builds them, and the two fields
// behind pane 1, which follow the current row whoever moves it: the engine,
// a click, the learner in the table, a track that cannot be played.
#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

using Panes = std::array<std::string, 4>;

// The tests add no state of their own; the player and media they drive come from EngineFixture.
class StatusLineTextsTest : public EngineFixture {};

TEST_F(StatusLineTextsTest, PanesWithoutATrackShowEmptyTimesAndNumbers) {
    // Searching backwards from position 0 can match only there, so a result of 0 means the pane
    // begins with its title.
    for (std::size_t pane = 0; pane < Player::kStatusPaneTitles.size(); ++pane) {
        EXPECT_EQ(player.StatusLineTexts()[pane].rfind(Player::kStatusPaneTitles[pane], 0), 0u);
    }
    // With nothing loaded, both halves of the line pane are empty rather than 0, while the repeat
    // pane already reads 0 of 1.
    EXPECT_EQ(player.StatusLineTexts(), (Panes{" 播放时间：00:00  ▏00:00   ", " 已播放行数：  ▏",
                                               " 复读次数：0  ▏1", "播放路径："}));
}

struct StatusStep {
    const char* what;
    std::function<void(Player&, VirtualMediaPlayer&)> act;
    Panes panes;
};

TEST_F(StatusLineTextsTest, PanesFollowPlaybackAJumpAndTheCount) {
    Load(kEightLines, 65'000);
    const std::string path = dir.File("track.mp3");
    // The steps run in order on one player, so each expectation carries over what the earlier
    // steps left. None of them ticks the engine: after 5007 ms the time reads 00:05, its remainder
    // dropped, yet the line is still 1. The chosen count of 3 also shows without a tick.
    const StatusStep steps[] = {
        {"five seconds in",
         [](Player&, VirtualMediaPlayer& m) { m.Advance(5'007); },
         {" 播放时间：00:05  ▏01:05   ", " 已播放行数：1  ▏8", " 复读次数：1  ▏1",
          "播放路径：" + path}},
        // The pane shows the line number, not the row's index.
        {"a click on the sixth row",
         [](Player& p, VirtualMediaPlayer&) { p.JumpToRow(5); },
         {" 播放时间：00:05  ▏01:05   ", " 已播放行数：6  ▏8", " 复读次数：1  ▏1",
          "播放路径：" + path}},
        {"another count",
         [](Player& p, VirtualMediaPlayer&) { p.ChooseRepeatCount("3"); },
         {" 播放时间：00:05  ▏01:05   ", " 已播放行数：6  ▏8", " 复读次数：1  ▏3",
          "播放路径：" + path}},
    };
    for (const StatusStep& step : steps) {
        step.act(player, media);
        EXPECT_EQ(player.StatusLineTexts(), step.panes) << step.what;
    }
}

struct RowStep {
    const char* what;
    std::function<void(Player&, VirtualMediaPlayer&)> act;
    const char* lineNo;     // currentLineNoText
    const char* lineCount;  // lineCountText
    bool rowToShow;         // the window is asked to show the row
};

TEST_F(StatusLineTextsTest, LineFieldsFollowTheCurrentRow) {
    Load(kEightLines, 9'000);
    // Order matters here too: the engine moves on from the row the click chose, and the failing
    // track comes last because it empties the table. Rows count from 0, so index 6 shows as "7",
    // and index 8 lies past the last of the eight rows and shows as empty.
    const RowStep steps[] = {
        {"a click on the third line", [](Player& p, VirtualMediaPlayer&) { p.JumpToRow(2); }, "3",
         "8", true},
        {"the engine moves on",
         [](Player& p, VirtualMediaPlayer& m) {
             // 3500 ms lies beyond the third line, so the single tick that follows moves to the
             // fourth.
             m.Play(3'500);
             p.PlaybackTick();
         },
         "4", "8", true},
        {"the learner picks a row",
         [](Player& p, VirtualMediaPlayer&) { p.OnCurrentRowChanged(6); }, "7", "8", false},
        {"the learner leaves the rows",
         [](Player& p, VirtualMediaPlayer&) { p.OnCurrentRowChanged(8); }, "", "8", false},
        {"the track cannot be played",
         [](Player& p, VirtualMediaPlayer& m) {
             m.CheckFiles(true);
             p.PlaylistRowDoubleClicked(0);
         },
         "", "0", true},
    };
    EXPECT_EQ(State().currentLineNoText, "1");
    EXPECT_EQ(State().lineCountText, "8");
    for (const RowStep& step : steps) {
        // Taking the changes clears them, so the check after the step sees only what that step
        // marked.
        player.TakeChanges();
        step.act(player, media);
        EXPECT_EQ(State().currentLineNoText, step.lineNo) << step.what;
        EXPECT_EQ(State().lineCountText, step.lineCount) << step.what;
        // Only the row bit is tested, as a step may mark other changes as well.
        EXPECT_EQ((player.TakeChanges() & kRowChanged) != 0, step.rowToShow) << step.what;
    }
}

}  // namespace
}  // namespace vorlan::test
