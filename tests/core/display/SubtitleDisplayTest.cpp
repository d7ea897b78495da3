// The display settings as the Player carries them out: loaded from the
// settings file, a font chosen through the host's font dialog, a colour
// offered through the host's picker and applied when picked; each choice is
// shown at once (kDisplayChanged) and written to "字体设置.ini".
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "core/display/DisplaySettings.h"
#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

constexpr std::uint32_t kWhite = 16777215;
constexpr char kNoFile[] = "<no file>";

// A font as the settings file gives it, with the styles named.
FontSpec Font(const char* name, int size, std::initializer_list<bool FontSpec::*> styles = {}) {
    FontSpec font{.size = size, .name = name};
    for (bool FontSpec::*style : styles) {
        font.*style = true;
    }
    return font;
}

class PlayerDisplayTest : public testing::Test {
  protected:
    std::string SettingsPath() const { return rig_.dataDir + "/字体设置.ini"; }
    void WriteSettings(std::string_view utf8) {
        ASSERT_TRUE(WriteFileAtomic(SettingsPath(), Utf8ToGb18030(utf8)));
    }
    std::string SettingsText() const {
        const std::optional<std::string> bytes = ReadFileBytes(SettingsPath());
        return bytes ? Gb18030ToUtf8(*bytes) : std::string(kNoFile);
    }
    // Loads the settings and forgets the change that reports.
    void Load() {
        rig_.player.LoadDisplaySettings();
        rig_.player.TakeChanges();
    }
    bool DisplayChanged() { return (rig_.player.TakeChanges() & kDisplayChanged) != 0; }

    test::PlayerRig rig_;
};

TEST_F(PlayerDisplayTest, WithoutASettingsFileTheDefaultsAreShownAndNothingIsWritten) {
    rig_.player.LoadDisplaySettings();
    EXPECT_TRUE(DisplayChanged());
    const DisplaySettings& shown = rig_.player.Display();
    EXPECT_EQ(shown.boxFont, Font("微软雅黑", 12));
    EXPECT_EQ(shown.tableFont, Font("微软雅黑", 11));
    EXPECT_EQ(shown.boxBackground, kWhite);
    EXPECT_EQ(shown.tableBackground, kWhite);
    EXPECT_EQ(shown.tableTextBackground, kWhite);
    EXPECT_EQ(SettingsText(), kNoFile);
}

TEST_F(PlayerDisplayTest, TheSettingsFileIsShown) {
    WriteSettings(
        "[字幕框设置]\r\n字体名称=楷体\r\n字体大小=20\r\n字体加粗=真\r\n字体删除线=真\r\n"
        "[字幕列表设置]\r\n字体名称=黑体\r\n字体倾斜=\r\n"
        "[字幕列表颜色配置]\r\n字幕框背景颜色=255\r\n字幕列表背景颜色=65280\r\n"
        "字幕列表文本背景色=16711680\r\n");
    const std::string before = SettingsText();
    rig_.player.LoadDisplaySettings();
    EXPECT_TRUE(DisplayChanged());
    const DisplaySettings& shown = rig_.player.Display();
    EXPECT_EQ(shown.boxFont, Font("楷体", 20, {&FontSpec::bold, &FontSpec::strikeout}));
    // An empty flag reads as true.
    EXPECT_EQ(shown.tableFont, Font("黑体", 11, {&FontSpec::italic}));
    EXPECT_EQ(shown.boxBackground, 255u);
    EXPECT_EQ(shown.tableBackground, 65280u);
    EXPECT_EQ(shown.tableTextBackground, 16711680u);
    EXPECT_EQ(SettingsText(), before);
}

struct FontCase {
    const char* name;
    DisplayTarget target;
    bool confirmed;
    FontSpec shownBefore;     // what the dialog starts from: the loaded default
    std::string writtenText;  // the settings file afterwards
};

class ChooseFontTest : public PlayerDisplayTest, public testing::WithParamInterface<FontCase> {};

// The dialog starts from the font shown; a confirmed font is shown and its six
// keys are written in order, a cancel leaves everything as it was.
TEST_P(ChooseFontTest, ConfirmedFontIsShownAndWrittenCancelChangesNothing) {
    const FontCase& c = GetParam();
    Load();
    FontSpec chosen = Font("楷体", 15, {&FontSpec::italic, &FontSpec::strikeout});
    chosen.angle = 900;  // the angle stays 0 whatever the dialog gives
    if (c.confirmed) {
        rig_.host.chosenFont = chosen;
    }
    rig_.player.ChooseFont(c.target);

    ASSERT_EQ(rig_.host.fontRequests.size(), 1u);
    EXPECT_EQ(rig_.host.fontRequests[0].target, c.target);
    EXPECT_EQ(rig_.host.fontRequests[0].current, c.shownBefore);
    chosen.angle = 0;
    const FontSpec& expected = c.confirmed ? chosen : c.shownBefore;
    const bool box = c.target == DisplayTarget::Box;
    EXPECT_EQ(box ? rig_.player.Display().boxFont : rig_.player.Display().tableFont, expected);
    EXPECT_EQ(box ? rig_.player.Display().tableFont : rig_.player.Display().boxFont,
              box ? Font("微软雅黑", 11) : Font("微软雅黑", 12))
        << "the other place keeps its font";
    EXPECT_EQ(DisplayChanged(), c.confirmed);
    EXPECT_EQ(SettingsText(), c.writtenText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseFontTest,
    testing::Values(
        FontCase{"BoxConfirmed", DisplayTarget::Box, true, Font("微软雅黑", 12),
                 "[字幕框设置]\r\n字体名称=楷体\r\n字体大小=15\r\n字体加粗=假\r\n"
                 "字体倾斜=真\r\n字体删除线=真\r\n字体下划线=假\r\n"},
        FontCase{"BoxCancelled", DisplayTarget::Box, false, Font("微软雅黑", 12), kNoFile},
        FontCase{"TableConfirmed", DisplayTarget::Table, true, Font("微软雅黑", 11),
                 "[字幕列表设置]\r\n字体名称=楷体\r\n字体大小=15\r\n字体加粗=假\r\n"
                 "字体倾斜=真\r\n字体删除线=真\r\n字体下划线=假\r\n"},
        FontCase{"TableCancelled", DisplayTarget::Table, false, Font("微软雅黑", 11), kNoFile}),
    [](const testing::TestParamInfo<FontCase>& info) { return info.param.name; });

TEST_F(PlayerDisplayTest, ChosenFontsComeBackAtTheNextStart) {
    Load();
    rig_.host.chosenFont = Font("楷体", 15, {&FontSpec::strikeout});
    rig_.player.ChooseFont(DisplayTarget::Box);
    rig_.host.chosenFont = Font("黑体", 9, {&FontSpec::bold, &FontSpec::underline});
    rig_.player.ChooseFont(DisplayTarget::Table);

    test::PlayerRig restarted(rig_.dataDir);
    restarted.player.LoadDisplaySettings();
    EXPECT_EQ(restarted.player.Display().boxFont, Font("楷体", 15, {&FontSpec::strikeout}));
    EXPECT_EQ(restarted.player.Display().tableFont,
              Font("黑体", 9, {&FontSpec::bold, &FontSpec::underline}));
}

// Offering a picker shows the colour in force and changes nothing yet.
TEST_F(PlayerDisplayTest, OfferingAPickerShowsTheColourInForce) {
    WriteSettings("[字幕列表颜色配置]\r\n字幕框背景颜色=255\r\n字幕列表背景颜色=65280\r\n");
    Load();
    const std::string before = SettingsText();
    rig_.player.OfferColour(DisplayTarget::Box);
    rig_.player.OfferColour(DisplayTarget::Table);
    ASSERT_EQ(rig_.host.colourOffers.size(), 2u);
    EXPECT_EQ(rig_.host.colourOffers[0].target, DisplayTarget::Box);
    EXPECT_EQ(rig_.host.colourOffers[0].current, 255u);
    EXPECT_EQ(rig_.host.colourOffers[1].target, DisplayTarget::Table);
    EXPECT_EQ(rig_.host.colourOffers[1].current, 65280u);
    EXPECT_FALSE(DisplayChanged());
    EXPECT_EQ(SettingsText(), before);
}

struct ColourCase {
    const char* name;
    DisplayTarget target;
    std::uint32_t box;
    std::uint32_t table;
    std::uint32_t tableText;
    std::string writtenText;
};

class ApplyColourTest : public PlayerDisplayTest, public testing::WithParamInterface<ColourCase> {};

// The box's colour and the table's are independent; the table's background
// and its text background take one colour, written to both keys.
TEST_P(ApplyColourTest, PickedColourIsShownAndWritten) {
    const ColourCase& c = GetParam();
    Load();
    rig_.player.ApplyColour(c.target, 14745599);
    EXPECT_TRUE(DisplayChanged());
    EXPECT_EQ(rig_.player.Display().boxBackground, c.box);
    EXPECT_EQ(rig_.player.Display().tableBackground, c.table);
    EXPECT_EQ(rig_.player.Display().tableTextBackground, c.tableText);
    EXPECT_EQ(SettingsText(), c.writtenText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyColourTest,
    testing::Values(ColourCase{"Box", DisplayTarget::Box, 14745599, kWhite, kWhite,
                               "[字幕列表颜色配置]\r\n字幕框背景颜色=14745599\r\n"},
                    ColourCase{"Table", DisplayTarget::Table, kWhite, 14745599, 14745599,
                               "[字幕列表颜色配置]\r\n字幕列表文本背景色=14745599\r\n"
                               "字幕列表背景颜色=14745599\r\n"}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vorlan
