// Time texts: media times written as minutes and seconds, and the time texts
// of subtitle tags read back as milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan {

// A media length in whole seconds as "mm:ss": minutes and seconds, each with
// at least two digits (3725 s gives "62:05", 0 gives "00:00").
std::string LengthTimeText(std::int64_t lengthSeconds);

// A media position in milliseconds as "mm:ss", or "mm:ss.fff" with the
// milliseconds when `withMilliseconds` is set (65007 gives "01:05.007").
// Every division truncates toward zero, so -1 (nothing open) gives
// "00:00.00-1", which TimeTextToMs reads as 0.
std::string PositionTimeText(std::int64_t positionMs, bool withMilliseconds);

// A time of at least 0 ms as an LRC tag's time, "mm:ss.xx": minutes (at
// least two digits), seconds and hundredths, taken down to whole hundredths
// (5319 gives "00:05.31").
std::string LrcTimeText(std::int64_t ms);

// Milliseconds of a time text: the number before the first ":" times 60000
// plus the number after the last ":" times 1000, in floating point
// ("01:05.30" gives 65300, "03:07" gives 187000, text without ":" gives 0).
double TimeTextToMs(std::string_view timeText);

}  // namespace vorlan
