/*
 * Checks how times become mm:ss text and how such text becomes milliseconds again. Tables fix the
 * expected results for lengths, positions and text input, malformed text included. The last test
 * chains formatting, parsing and number printing, so a change to one step that the others do not
 * match shows up there.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {
namespace {

// Minutes never roll over into hours: 3725 s is 62 * 60 + 5, so "62:05", and 6000 s takes three
// minute digits.
TEST(TimeTextTest, LengthAsMinutesAndSeconds) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00"},  {9, "00:09"},    {59, "00:59"},
                 {60, "01:00"}, {3725, "62:05"}, {6000, "100:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LengthTimeText(c.seconds), c.text) << c.seconds;
    }
}

TEST(TimeTextTest, PositionWithAndWithoutMilliseconds) {
    const struct {
        std::int64_t ms;
        const char* withMs;
        const char* withoutMs;
    } cases[] = {
        {0, "00:00.000", "00:00"},      {5, "00:00.005", "00:00"},
        {50, "00:00.050", "00:00"},     {1005, "00:01.005", "00:01"},
        {59'999, "00:59.999", "00:59"}, {60'000, "01:00.000", "01:00"},
        {65'007, "01:05.007", "01:05"}, {6'000'000, "100:00.000", "100:00"},
        {-1, "00:00.00-1", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PositionTimeText(c.ms, true), c.withMs) << c.ms;
        EXPECT_EQ(PositionTimeText(c.ms, false), c.withoutMs) << c.ms;
    }
}

// Text that is no number counts as 0, so "offset:+300" is 0 minutes and 300 s. "1:2:3" uses its
// first and last fields, 60 + 3 s. A minus sign covers only the minutes: "-01:05" is -60 + 5 = -55
// s.
TEST(TimeTextTest, TimeTextToMilliseconds) {
    const struct {
        const char* text;
        double ms;
    } cases[] = {
        {"01:05.30", 65'300},
        {"03:07", 187'000},
        {"00:01.000", 1000},
        {"abc", 0},
        {"", 0},
        {"offset:+300", 300'000},
        {"1:2:3", 63'000},
        {"100:00.00", 6'000'000},
        {"00:00.00-1", 0},
        {"-01:05", -55'000},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TimeTextToMs(c.text), c.ms) << c.text;
    }
}

// The engine reads the position back through its text form: that must give
// the position itself, in whole milliseconds, for every position.
TEST(TimeTextTest, PositionTextReadsBackAsThePosition) {
    // The parsed double must print as the integer's plain digits, with no fraction. ASSERT_EQ
    // leaves only the lambda, so the loops go on after a mismatch.
    auto check = [](std::int64_t ms) {
        ASSERT_EQ(NumberToText(TimeTextToMs(PositionTimeText(ms, true))), std::to_string(ms));
    };
    for (std::int64_t ms = 0; ms <= 120'000; ++ms) {
        check(ms);
    }
    // 997 shares no factor with 1000, so the millisecond part keeps changing (0, 997, 994 and so
    // on) up to ten hours.
    for (std::int64_t ms = 120'000; ms < 36'000'000; ms += 997) {
        check(ms);
    }
}

}  // namespace
}  // namespace vorlan
