// The speed choices of the speed box: for each, the tempo change handed to
// the tempo changer and the factor that subtitle times are multiplied by. The
// factors are fixed decimal values that belong to the tempo change, not
// computed from it ("+40" is 0.7142, "+60" is 0.6249, and "-100" changes the
// tempo by -67 %).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan {

struct SpeedRow {
    std::string_view speedText;         // the item of the speed box
    int tempoChangePercent;             // for the tempo changer's -tempo=
    std::int64_t factorTenThousandths;  // the factor times 10000, exactly
    std::string_view factorText;        // the factor as written for speedFactorText
};

// The 18 items of the speed box, in the box's order.
inline constexpr SpeedRow kSpeedTable[] = {
    {"-100", -67, 30303, "3.0303"}, {"-50", -50, 20000, "2"},    {"-40", -40, 16666, "1.6666"},
    {"-30", -30, 14286, "1.4286"},  {"-20", -20, 12500, "1.25"}, {"-10", -10, 11111, "1.1111"},
    {"+10", 10, 9091, "0.9091"},    {"+20", 20, 8333, "0.8333"}, {"+30", 30, 7692, "0.7692"},
    {"+40", 40, 7142, "0.7142"},    {"+50", 50, 6667, "0.6667"}, {"+60", 60, 6249, "0.6249"},
    {"+70", 70, 5882, "0.5882"},    {"+80", 80, 5555, "0.5555"}, {"+90", 90, 5263, "0.5263"},
    {"+100", 100, 5000, "0.5"},     {"+150", 150, 4000, "0.4"},  {"+200", 200, 3333, "0.3333"},
};

// The playback speed of the row's tempo change when the media player changes
// the tempo itself: 1 + change / 100 ("+30" plays at 1.3, "-100" at 0.33).
double RealTimeSpeed(const SpeedRow& row);
// The slowest and the fastest of those speeds (0.33 and 3).
double SlowestRealTimeSpeed();
double FastestRealTimeSpeed();
// That speed as the status line shows it: "1.3", "0.33", "2".
std::string RealTimeSpeedText(const SpeedRow& row);

// The row whose speed text is exactly `speedText`, or nullptr.
const SpeedRow* FindSpeed(std::string_view speedText);

// The integer part of `ms` times the row's factor, truncated toward zero. The
// product is taken in decimal, so whole milliseconds scale exactly (5000 ms at
// 0.7142 gives 3571, where a binary product would give 3570).
std::int64_t ScaleMs(double ms, const SpeedRow& row);
// The time of the original that ScaleMs took to `ms` (a whole, non-negative
// millisecond): the earliest whole millisecond it takes to `ms` or later, so
// that a scaled time goes back to within a millisecond of the factor's
// inverse.
std::int64_t UnscaleMs(std::int64_t ms, const SpeedRow& row);

}  // namespace vorlan
