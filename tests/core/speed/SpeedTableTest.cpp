// The speed box's table: each item found by its exact text, tempo changes
// and factors that agree with the items, and subtitle times scaled by the
// decimal factor.
#include "core/speed/SpeedTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "core/text/Text.h"

namespace vorlan {
namespace {

TEST(SpeedTableTest, EveryItemIsFoundByItsExactTextAndNothingElse) {
    for (const SpeedRow& row : kSpeedTable) {
        EXPECT_EQ(FindSpeed(row.speedText), &row) << row.speedText;
    }
    for (const char* text : {"", "0", "+0", "10", "+10 ", " +10", "+10.0", "-67", "+25"}) {
        EXPECT_EQ(FindSpeed(text), nullptr) << text;
    }
}

// Eighteen items from the slowest to the fastest: the tempo change is the
// item's own number, except that "-100" slows by 67 %, and the factor that
// times are multiplied by falls as the tempo rises.
TEST(SpeedTableTest, ItemsRunFromSlowestToFastestWithTheirTempoChange) {
    ASSERT_EQ(std::size(kSpeedTable), 18u);
    EXPECT_EQ(kSpeedTable[0].speedText, "-100");
    EXPECT_EQ(kSpeedTable[17].speedText, "+200");
    for (std::size_t i = 0; i < std::size(kSpeedTable); ++i) {
        const SpeedRow& row = kSpeedTable[i];
        SCOPED_TRACE(row.speedText);
        const int expectedTempo =
            row.speedText == "-100" ? -67 : static_cast<int>(TextToNumber(row.speedText));
        EXPECT_EQ(row.tempoChangePercent, expectedTempo);
        if (i > 0) {
            EXPECT_GT(row.tempoChangePercent, kSpeedTable[i - 1].tempoChangePercent);
            EXPECT_LT(row.factorTenThousandths, kSpeedTable[i - 1].factorTenThousandths);
        }
    }
}

// The factor's text (for speedFactorText) is the factor itself, written
// without trailing zeros.
TEST(SpeedTableTest, FactorTextIsTheFactor) {
    for (const SpeedRow& row : kSpeedTable) {
        EXPECT_EQ(NumberToText(static_cast<double>(row.factorTenThousandths) / 10000.0),
                  row.factorText)
            << row.speedText;
    }
}

TEST(ScaleMsTest, MultipliesByTheDecimalFactorAndTruncates) {
    const struct {
        double ms;
        const char* speed;
        std::int64_t scaled;
    } cases[] = {
        {5000, "+40", 3571},  // in binary floating point 5000 × 0.7142 is 3570.99…
        {900, "+10", 818},    // 818.19
        {5000, "+10", 4545},  // 4545.5
        {999, "+100", 499},   // 499.5
        {1000, "-100", 3030},
        {1000, "-50", 2000},
        {0, "+60", 0},
        {3'600'000, "+200", 1'199'880},
        {7'200'000, "+60", 4'499'280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + std::to_string(c.ms));
        const SpeedRow* row = FindSpeed(c.speed);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(ScaleMs(c.ms, *row), c.scaled);
    }
}

// Played in real time, a row's speed is 1 + its tempo change / 100, shown
// without trailing zeros.
TEST(SpeedTableTest, RealTimeSpeedFollowsTheTempoChange) {
    const struct {
        const char* speed;
        double factor;
        const char* text;
    } cases[] = {
        {"-100", 0.33, "0.33"}, {"-50", 0.5, "0.5"}, {"-10", 0.9, "0.9"},  {"+10", 1.1, "1.1"},
        {"+30", 1.3, "1.3"},    {"+100", 2, "2"},    {"+150", 2.5, "2.5"}, {"+200", 3, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const SpeedRow* row = FindSpeed(c.speed);
        ASSERT_NE(row, nullptr);
        EXPECT_DOUBLE_EQ(RealTimeSpeed(*row), c.factor);
        EXPECT_EQ(RealTimeSpeedText(*row), c.text);
    }
}

}  // namespace
}  // namespace vorlan
