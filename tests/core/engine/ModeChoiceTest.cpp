// Choosing a mode or a count in the window: the help balloon, the volume,
// and nothing else.
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace vorlan::test {
namespace {

struct ModeHelpCase {
    const char* mode;
    const char* help;
};

const ModeHelpCase kModeHelp[] = {
    {"默认", "设置多少次复读多少次！"},
    {"静音跟读(全部)",
     "首先选择复读次数，比如设置次数为‘3’,\r\n\r\n第1遍为有声复读，另外2遍为静音跟读！"},
    {"静音跟读(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；偶数行只复读1次！"},
    {"静音跟读(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；奇数行只复读1次！"},
    {"静音(奇数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，不朗读，\r\n\r\n静音次数可以有选择！"},
    {"静音(偶数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，不朗读，\r\n\r\n静音次数可以有选择！"},
    {"静音(奇数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，偶数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！"},
    {"静音(偶数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，奇数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！"},
    {"中文读一次(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示奇数行为中文，只复读一次；\r\n\r\n偶数行为英文，复"
     "读设定的次数！"},
    {"中文读一次(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示偶数行为中文，只复读一次；\r\n\r\n奇数行为英文，复"
     "读设定的次数！"},
};

class ModeChoiceTest : public EngineFixture, public ::testing::WithParamInterface<ModeHelpCase> {};

// Each mode shows its help just below the count box; every mode but
// "静音跟读(全部)" makes the output audible at once. The counter, the flag,
// the line and the count in force stay.
TEST_P(ModeChoiceTest, ShowsHelpAndAppliesTheVolume) {
    const ModeHelpCase& c = GetParam();
    Load(kThreeLines, 3500, "3");
    TickAt(1001);
    TickAt(1002);
    player.MuteOutput();
    media.ClearEvents();
    const StateFields before = State();

    player.ChooseRepeatMode(c.mode);

    EXPECT_EQ(State().repeatModeText, c.mode);
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, c.help);
    EXPECT_EQ(host.tips[0].tip, Tip::RepeatModeHelp);
    EXPECT_EQ(media.IsMuted(), std::string(c.mode) == "静音跟读(全部)");
    EXPECT_EQ(State().repeatCounter, before.repeatCounter);
    EXPECT_EQ(State().activeRepeatCount, before.activeRepeatCount);
    EXPECT_EQ(player.LineEndPassed(), 0);
    EXPECT_EQ(Row(), 0);
    for (const VirtualMediaPlayer::Event& event : media.Events()) {
        EXPECT_EQ(event.call, VirtualMediaPlayer::Call::SetWaveVolume);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, ModeChoiceTest, ::testing::ValuesIn(kModeHelp),
                         [](const auto& info) { return "Mode" + std::to_string(info.index); });

// A text that is no mode shows nothing and leaves the volume.
TEST_F(ModeChoiceTest, UnknownModeShowsNoHelp) {
    player.MuteOutput();
    player.ChooseRepeatMode("复读");
    EXPECT_TRUE(host.tips.empty());
    EXPECT_TRUE(media.IsMuted());
}

// Choosing a count only applies the volume; the count in force follows at
// the engine's next SyncRepeatCount.
TEST_F(ModeChoiceTest, CountChoiceAppliesTheVolume) {
    Load(kThreeLines, 3500, "3");
    player.MuteOutput();
    player.ChooseRepeatCount("5");
    EXPECT_EQ(State().repeatCountText, "5");
    EXPECT_EQ(State().activeRepeatCount, "3");
    EXPECT_FALSE(media.IsMuted());
    EXPECT_TRUE(host.tips.empty());
}

// The display switch shows or hides the lyrics window and changes nothing
// else at once; the next line shown uses the new setting.
TEST_F(ModeChoiceTest, DisplaySwitchTakesEffectAtTheNextLine) {
    Load(kThreeLines, 3500);
    const std::string shown = State().subtitleBoxText;
    player.SetSingleLineCheck(false);
    EXPECT_FALSE(lyrics.visible);
    EXPECT_EQ(State().subtitleBoxText, shown);
    TickAt(1001);
    EXPECT_EQ(State().subtitleBoxText, "one\r\ntwo\r\n");
    EXPECT_TRUE(lyrics.lines.empty());

    player.SetSingleLineCheck(true);
    EXPECT_TRUE(lyrics.visible);
    EXPECT_TRUE(lyrics.lines.empty());
    TickAt(2001);
    EXPECT_EQ(State().subtitleBoxText, "three");
    ASSERT_EQ(lyrics.lines.size(), 1u);
    EXPECT_EQ(lyrics.lines[0], "three");
}

}  // namespace
}  // namespace vorlan::test
