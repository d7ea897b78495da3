// homePageButton: the two addresses of the settings file's [官网] section,
// the shop page first. A web address is opened; anything else gives way to
// the page carried in the program, and a tip at the button names the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

struct HomePageCase {
    const char* name;
    std::string settings;  // the settings file; none when empty
    std::vector<std::string> webAddresses;
    std::vector<std::string> carriedPages;
    std::vector<std::string> tips;
};

class HomePageTest : public testing::TestWithParam<HomePageCase> {};

TEST_P(HomePageTest, WebAddressesOpenAnythingElseGivesTheCarriedPage) {
    const HomePageCase& c = GetParam();
    test::PlayerRig rig;
    if (!c.settings.empty()) {
        ASSERT_TRUE(WriteFileAtomic(rig.dataDir + "/字体设置.ini", Utf8ToGb18030(c.settings)));
    }
    rig.player.OpenHomePages();

    EXPECT_EQ(rig.host.webAddresses, c.webAddresses);
    std::vector<std::string> carried;
    for (const test::FakeHost::CarriedPage& page : rig.host.carriedPages) {
        carried.push_back(page.name);
        EXPECT_EQ(page.folder, rig.dataDir + "/temp");
    }
    EXPECT_EQ(carried, c.carriedPages);
    std::vector<std::string> tips;
    for (const test::FakeHost::ShownTip& tip : rig.host.tips) {
        tips.push_back(tip.text);
        EXPECT_EQ(tip.tip, Tip::HomePage);
    }
    EXPECT_EQ(tips, c.tips);
}

// `count` times the character `character`.
std::string Times(int count, std::string_view character) {
    return ReplaceAll(std::string(static_cast<std::size_t>(count), '.'), ".", character);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomePageTest,
    testing::Values(
        HomePageCase{"NoSettingsFile", "", {}, {"帮助.html", "关于.html"}, {}},
        HomePageCase{"BothWeb",
                     "[官网]\r\n商店页=https://example.org/shop\r\n主页=http://example.org/\r\n",
                     {"https://example.org/shop", "http://example.org/"},
                     {},
                     {}},
        HomePageCase{"ShopOnly",
                     "[官网]\r\n商店页=https://example.org/shop\r\n",
                     {"https://example.org/shop"},
                     {"关于.html"},
                     {}},
        HomePageCase{"NotWebAddresses",
                     "[官网]\r\n商店页=file:///etc/passwd\r\n主页=-x\r\n",
                     {},
                     {"帮助.html", "关于.html"},
                     {"不是网址，未打开：file:///etc/passwd", "不是网址，未打开：-x"}},
        // A long value is named by its first 80 characters.
        HomePageCase{
            "LongValues",
            "[官网]\r\n商店页=" + Times(100, "x") + "\r\n主页=" + Times(90, "网") + "\r\n",
            {},
            {"帮助.html", "关于.html"},
            {"不是网址，未打开：" + Times(80, "x"), "不是网址，未打开：" + Times(80, "网")}}),
    [](const testing::TestParamInfo<HomePageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vorlan
