#include "core/subtitles/LrcReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/subtitles/TimeCorrection.h"
#include "core/subtitles/TimeText.h"
#include "core/text/LargeBuffer.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::size_t kTagSegmentBytes = 9;  // "01:05.30]"
constexpr std::string_view kZeroTime = "00:00.00";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text of a tag is a time: a number (optional sign, digits,
// optional point and digits) and then ":".
bool IsTimeText(std::string_view time) {
    std::size_t i = 0;
    if (i < time.size() && (time[i] == '+' || time[i] == '-')) {
        ++i;
    }
    const std::size_t digits = i;
    while (i < time.size() && IsDigit(time[i])) {
        ++i;
    }
    if (i == digits) {
        return false;
    }
    if (i < time.size() && time[i] == '.') {
        const std::size_t decimals = ++i;
        while (i < time.size() && IsDigit(time[i])) {
            ++i;
        }
        if (i == decimals) {
            return false;
        }
    }
    return i < time.size() && time[i] == ':';
}

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameNameIgnoringCase(std::string_view name, std::string_view lowerName) {
    return name.size() == lowerName.size() &&
           std::equal(name.begin(), name.end(), lowerName.begin(),
                      [](char a, char b) { return FoldAsciiCase(a) == b; });
}

// The milliseconds of a time of the common forms ("01:05.30", "1:2",
// "00:01.500": one to nine digits of minutes, one or two of seconds, up to
// three decimals), exactly; nothing for any other time text. For these the
// floating-point reading of TimeTextToMs lies within two units in the last
// place of the whole number, which the table writes as this very number.
std::optional<std::int64_t> PlainTimeMs(std::string_view time) {
    std::size_t i = 0;
    std::int64_t minutes = 0;
    while (i < time.size() && i < 9 && IsDigit(time[i])) {
        minutes = minutes * 10 + (time[i++] - '0');
    }
    if (i == 0 || i >= time.size() || time[i] != ':') {
        return std::nullopt;
    }
    const std::size_t secondsStart = ++i;
    std::int64_t ms = 0;
    while (i < time.size() && i < secondsStart + 2 && IsDigit(time[i])) {
        ms = ms * 10 + (time[i++] - '0');
    }
    if (i == secondsStart) {
        return std::nullopt;
    }
    ms *= 1000;
    if (i < time.size() && time[i] == '.') {
        const std::size_t decimalsStart = ++i;
        std::int64_t unit = 100;
        while (i < time.size() && i < decimalsStart + 3 && IsDigit(time[i])) {
            ms += (time[i++] - '0') * unit;
            unit /= 10;
        }
        if (i == decimalsStart) {
            return std::nullopt;
        }
    }
    if (i != time.size()) {
        return std::nullopt;
    }
    return minutes * 60000 + ms;
}

// `ms` as the table reads it back from its text: a start beyond a double's
// range is written as 0, one beyond 1e31 as its digits before the exponent,
// anything else with at most 15 significant digits. A whole number of
// milliseconds (the common case) is its own text.
double AsWritten(double ms) {
    if (ms == std::nearbyint(ms) && std::fabs(ms) < 1e15) {
        return ms;
    }
    char buffer[32];
    return TextToNumber(FormatNumber(ms, buffer));
}

double StartOf(std::string_view time) {
    if (const std::optional<std::int64_t> ms = PlainTimeMs(time)) {
        return static_cast<double>(*ms);
    }
    return AsWritten(TimeTextToMs(time));
}

class Reader {
  public:
    explicit Reader(LrcLines& lines) : lines_(lines) {}

    void Read(std::string_view lyricText);

  private:
    void NoteInformationTag(std::string_view tag);
    void AddRow(std::string_view time, std::string_view text);
    void SetShownText(std::string& shown, std::string_view text);
    double Shifted(double ms) const;
    void Finish();

    LrcLines& lines_;
    bool offsetSeen_ = false;
    // Each row's start as the table writes it, before the file's offset.
    std::vector<double> starts_;
};

// Calls `take` with each segment of `text` between "[" separators, as
// SplitText would give them, without copying any.
template <typename Take>
void ForEachSegment(std::string_view text, Take take) {
    std::size_t start = 0;
    while (start < text.size()) {
        const void* found = std::memchr(text.data() + start, '[', text.size() - start);
        if (found == nullptr) {
            take(text.substr(start));
            return;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        take(text.substr(start, at - start));
        start = at + 1;
    }
}

void Reader::NoteInformationTag(std::string_view tag) {
    const std::size_t colon = tag.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = TrimSpaces(tag.substr(0, colon));
    const std::string_view value = TrimSpaces(tag.substr(colon + 1));
    const auto keepFirst = [&](std::string& field, std::string_view lowerName) {
        if (field.empty() && SameNameIgnoringCase(name, lowerName)) {
            field.assign(value);
        }
    };
    keepFirst(lines_.title, "ti");
    keepFirst(lines_.artist, "ar");
    keepFirst(lines_.album, "al");
    if (!offsetSeen_ && SameNameIgnoringCase(name, "offset")) {
        offsetSeen_ = true;
        lines_.offsetMs = TruncateToInt(TextToNumber(value));
    }
}

// A row for a time and its text, as if joined "time|text" and cut again at
// the first "|", so a "|" inside the time moves what follows it into the
// text; none when the time is no time. A row without a text stands at
// 00:00.00 with its time as its text.
void Reader::AddRow(std::string_view time, std::string_view text) {
    const std::size_t bar = time.find('|');
    const std::string_view start = time.substr(0, bar);
    if (!IsTimeText(start)) {
        return;
    }
    const std::size_t wordsBefore = lines_.words.size();
    SubtitleRow& row = lines_.rows.emplace_back();
    if (bar == std::string_view::npos) {
        SetShownText(row.text, text);
    } else {
        std::string joined(time.substr(bar + 1));
        joined.append("|").append(text);
        SetShownText(row.text, joined);
    }
    if (row.text.empty()) {
        lines_.words.resize(wordsBefore);
        row.text.assign(start);
        row.timeText.assign(kZeroTime);
        starts_.push_back(0);
        return;
    }
    row.timeText.assign(start);
    starts_.push_back(StartOf(start));
}

// `text` without its word tags ("<mm:ss.xx>"), whose times and places are
// noted for the row being made.
void Reader::SetShownText(std::string& shown, std::string_view text) {
    std::size_t open = text.find('<');
    if (open == std::string_view::npos) {
        shown.assign(text);
        return;
    }
    const int row = static_cast<int>(lines_.rows.size()) - 1;
    std::size_t copied = 0;
    for (; open != std::string_view::npos; open = text.find('<', open + 1)) {
        const std::optional<TimeTag> tag = ParseTimeTag(text.substr(open), '<', '>');
        if (!tag) {
            continue;
        }
        shown.append(text, copied, open - copied);
        lines_.words.push_back({row, tag->minutes * 60000 + tag->secondsMs, shown.size()});
        copied = open + tag->length;
        open = copied - 1;
    }
    shown.append(text, copied);
}

double Reader::Shifted(double ms) const {
    if (lines_.offsetMs == 0) {
        return ms;
    }
    return std::max(ms - static_cast<double>(lines_.offsetMs), 0.0);
}

void Reader::Read(std::string_view lyricText) {
    // About one row per "[": room for all, so that no row is moved while
    // the text is read.
    std::size_t tags = 0;
    for (const char* at = lyricText.data();
         const void* found = std::memchr(
             at, '[', lyricText.size() - static_cast<std::size_t>(at - lyricText.data()));) {
        ++tags;
        at = static_cast<const char*>(found) + 1;
    }
    ReserveLarge(lines_.rows, tags);
    ReserveLarge(starts_, tags);

    // A row per time tag that has a text after it: the text is what follows
    // the tag's "]" up to the next "]".
    std::vector<std::string_view> pendingTimes;
    ForEachSegment(lyricText, [&](std::string_view segment) {
        const std::size_t close = segment.find(']');
        if (close != std::string_view::npos && !IsTimeText(segment.substr(0, close))) {
            NoteInformationTag(segment.substr(0, close));
        }
        if (segment.size() > kTagSegmentBytes) {
            if (close != std::string_view::npos && close + 1 < segment.size()) {
                const std::string_view rest = segment.substr(close + 1);
                const std::string_view text = rest.substr(0, rest.find(']'));
                AddRow(segment.substr(0, close), text);
                for (const std::string_view time : pendingTimes) {
                    AddRow(time, text);
                }
            }
            pendingTimes.clear();
        } else if (segment.size() == kTagSegmentBytes) {
            pendingTimes.push_back(segment.substr(0, close));
        }
    });
    Finish();
}

// Puts the rows in time order, whatever the width of the minutes or the
// number of decimals (rows that start together keep the file's order), with
// the file's offset applied, and numbers them.
void Reader::Finish() {
    std::vector<SubtitleRow>& rows = lines_.rows;
    for (double& start : starts_) {
        start = AsWritten(Shifted(start));
    }
    for (LrcWord& word : lines_.words) {
        word.startMs = static_cast<std::int64_t>(Shifted(static_cast<double>(word.startMs)));
    }
    if (!std::is_sorted(starts_.begin(), starts_.end())) {
        std::vector<std::uint32_t> order(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::uint32_t>(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return starts_[a] < starts_[b]; });
        std::vector<SubtitleRow> sorted;
        sorted.reserve(rows.size());
        std::vector<double> sortedStarts;
        sortedStarts.reserve(rows.size());
        std::vector<int> placeOf(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sorted.push_back(std::move(rows[order[i]]));
            sortedStarts.push_back(starts_[order[i]]);
            placeOf[order[i]] = static_cast<int>(i);
        }
        rows.swap(sorted);
        starts_.swap(sortedStarts);
        for (LrcWord& word : lines_.words) {
            word.row = placeOf[static_cast<std::size_t>(word.row)];
        }
        std::stable_sort(lines_.words.begin(), lines_.words.end(),
                         [](const LrcWord& a, const LrcWord& b) { return a.row < b.row; });
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SetNumberText(rows[i].startMs, starts_[i]);
        SetIntegerText(rows[i].lineNo, static_cast<std::int64_t>(i) + 1);
    }
}

}  // namespace

void NormalizeLyricText(std::string& lyricText) {
    // One pass leaves breaks behind in a long run: four become two, and only the next pass makes
    // them one.
    while (Contains(lyricText, "\r\n\r\n")) {
        lyricText = ReplaceAll(lyricText, "\r\n\r\n", "\r\n");
    }
    if (lyricText.ends_with("\r\n")) {
        lyricText.resize(lyricText.size() - 2);
    }
    if (lyricText.starts_with("\r\n")) {
        lyricText.erase(0, 2);
    }
}

LrcLines ReadLrc(std::string_view lyricText) {
    LrcLines lines;
    Reader(lines).Read(lyricText);
    return lines;
}

std::vector<SubtitleRow> ReadLrcRows(std::string_view lyricText) {
    return ReadLrc(lyricText).rows;
}

std::span<const LrcWord> WordsOfRow(const LrcLines& lines, int row) {
    const auto [first, last] =
        std::equal_range(lines.words.begin(), lines.words.end(), LrcWord{row, 0, 0},
                         [](const LrcWord& a, const LrcWord& b) { return a.row < b.row; });
    return {first, last};
}

}  // namespace vorlan
