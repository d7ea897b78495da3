/*
 * Formats seconds or milliseconds as minutes-and-seconds text and reads such text back as
 * milliseconds. The formatters split the value by integer division and write each part through one
 * padding helper. Hours are not split off, so the minutes simply grow past two digits.
 */
#include "core/subtitles/TimeText.h"

#include "core/text/Text.h"

namespace vorlan {

namespace {

// Appends `value` with a "0" in front for every power of ten in `widths`
// that it is below: {10} gives two digits, {100, 10} three.
template <std::size_t N>
void AppendPadded(std::string& out, std::int64_t value, const std::int64_t (&widths)[N]) {
    // With {100, 10}, 7 is below both and gives "007", while 42 is below 100 only and gives "042".
    for (const std::int64_t width : widths) {
        if (value < width) {
            out += '0';
        }
    }
    char buffer[32];
    out += FormatInteger(value, buffer);
}

constexpr std::int64_t kTwoDigits[] = {10};
constexpr std::int64_t kThreeDigits[] = {100, 10};

}  // namespace

std::string LengthTimeText(std::int64_t lengthSeconds) {
    const std::int64_t minutes = lengthSeconds / 60;
    const std::int64_t seconds = lengthSeconds - 60 * minutes;
    std::string text;
    AppendPadded(text, minutes, kTwoDigits);
    text += ':';
    AppendPadded(text, seconds, kTwoDigits);
    return text;
}

std::string PositionTimeText(std::int64_t positionMs, bool withMilliseconds) {
    const std::int64_t minutes = positionMs / 60000;
    const std::int64_t seconds = (positionMs - 60000 * minutes) / 1000;
    // What minutes and seconds leave over: 65007 is 1 minute, 5 seconds and 7 ms.
    const std::int64_t millis = positionMs - 60000 * minutes - 1000 * seconds;
    std::string text;
    AppendPadded(text, minutes, kTwoDigits);
    text += ':';
    AppendPadded(text, seconds, kTwoDigits);
    if (withMilliseconds) {
        text += '.';
        AppendPadded(text, millis, kThreeDigits);
    }
    return text;
}

std::string LrcTimeText(std::int64_t ms) {
    // 65300 ms is 6530 hundredths: 1 minute, 65 % 60 = 5 seconds and 30 hundredths, so "01:05.30".
    const std::int64_t hundredths = ms / 10;
    std::string text;
    AppendPadded(text, hundredths / 6000, kTwoDigits);
    text += ':';
    AppendPadded(text, hundredths / 100 % 60, kTwoDigits);
    text += '.';
    AppendPadded(text, hundredths % 100, kTwoDigits);
    return text;
}

double TimeTextToMs(std::string_view timeText) {
    // The minutes before the first ":", the seconds after the last; a text
    // without one is 0.
    const std::size_t first = timeText.find(':');
    if (first == std::string_view::npos) {
        return 0;
    }
    // With more than one ":" the part between the first and the last counts for nothing:
    // "01:02:03" gives 63000.
    return TextToNumber(timeText.substr(0, first)) * 60000 +
           TextToNumber(timeText.substr(timeText.rfind(':') + 1)) * 1000;
}

}  // namespace vorlan
