#include "core/subtitles/LrcReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/subtitles/TimeCorrection.h"
#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::size_t kTagSegmentBytes = 9;  // "01:05.30]"
constexpr std::string_view kZeroTime = "00:00.00";
constexpr std::uint32_t kNotOwned = UINT32_MAX;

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

// A word tag met in an entry's text, before the entry has a row.
struct EntryWord {
    std::int64_t ms;
    std::size_t textOffset;
};

// An entry: a time and its text, as if joined "time|text" and cut again at
// the first "|", so a "|" inside the time moves what follows it into the
// text. The text is a view into the lyric text, or (a text so moved, or one
// whose word tags were taken out) one of the reader's own texts.
struct Entry {
    std::string_view time;
    std::string_view text;
    std::uint32_t owned = kNotOwned;
    std::uint32_t wordsBegin = 0;
    std::uint32_t wordsEnd = 0;
    double startMs = 0;  // as the table reads its start back
};

class Reader {
  public:
    explicit Reader(LrcLines& lines) : lines_(lines) {}

    void Read(std::string_view lyricText);

  private:
    void NoteInformationTag(std::string_view tag);
    void AddEntry(std::string_view time, std::string_view text);
    std::string_view TextOf(const Entry& entry) const {
        return entry.owned == kNotOwned ? entry.text : std::string_view(owned_[entry.owned]);
    }
    void TakeWordTags(Entry& entry);
    double Shifted(double ms) const;
    void MakeRows();

    LrcLines& lines_;
    bool offsetSeen_ = false;
    std::vector<Entry> entries_;
    std::vector<std::string> owned_;
    std::vector<EntryWord> words_;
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

void Reader::AddEntry(std::string_view time, std::string_view text) {
    Entry entry;
    const std::size_t bar = time.find('|');
    entry.time = time.substr(0, bar);
    if (!IsTimeText(entry.time)) {
        return;
    }
    if (bar == std::string_view::npos) {
        entry.text = text;
    } else {
        entry.owned = static_cast<std::uint32_t>(owned_.size());
        owned_.emplace_back(time.substr(bar + 1)).append("|").append(text);
    }
    TakeWordTags(entry);
    entries_.push_back(entry);
}

// Takes the word tags ("<mm:ss.xx>") out of the entry's text and notes
// their times and places.
void Reader::TakeWordTags(Entry& entry) {
    const std::string_view text = TextOf(entry);
    entry.wordsBegin = entry.wordsEnd = static_cast<std::uint32_t>(words_.size());
    std::size_t open = text.find('<');
    if (open == std::string_view::npos) {
        return;
    }
    std::string shown;
    std::size_t copied = 0;
    for (; open != std::string_view::npos; open = text.find('<', open + 1)) {
        const std::optional<TimeTag> tag = ParseTimeTag(text.substr(open), '<', '>');
        if (!tag) {
            continue;
        }
        shown.append(text, copied, open - copied);
        words_.push_back({tag->minutes * 60000 + tag->secondsMs, shown.size()});
        copied = open + tag->length;
        open = copied - 1;
    }
    entry.wordsEnd = static_cast<std::uint32_t>(words_.size());
    if (copied == 0) {
        return;
    }
    shown.append(text, copied);
    if (entry.owned == kNotOwned) {
        entry.owned = static_cast<std::uint32_t>(owned_.size());
        owned_.push_back(std::move(shown));
    } else {
        owned_[entry.owned] = std::move(shown);
    }
}

double Reader::Shifted(double ms) const {
    if (lines_.offsetMs == 0) {
        return ms;
    }
    return std::max(ms - static_cast<double>(lines_.offsetMs), 0.0);
}

void Reader::Read(std::string_view lyricText) {
    // Entries, one per time tag that has a text after it: the text is what
    // follows the tag's "]" up to the next "]".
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
                AddEntry(segment.substr(0, close), text);
                for (const std::string_view time : pendingTimes) {
                    AddEntry(time, text);
                }
            }
            pendingTimes.clear();
        } else if (segment.size() == kTagSegmentBytes) {
            pendingTimes.push_back(segment.substr(0, close));
        }
    });
    MakeRows();
}

void Reader::MakeRows() {
    // An entry without a text becomes a row at 00:00.00 whose text is its
    // time.
    for (Entry& entry : entries_) {
        if (TextOf(entry).empty()) {
            entry.text = entry.time;
            entry.owned = kNotOwned;
            entry.time = kZeroTime;
        }
    }
    // In time order, whatever the width of the minutes or the number of
    // decimals; entries that start together keep the file's order. The order
    // is that of the starts as written in the table, which is what playback
    // reads: a start beyond a double's range is written as 0, one beyond 1e31
    // as its digits before the exponent. A whole number of milliseconds (the
    // common case) is written as its own digits.
    std::vector<std::uint32_t> order(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        const double ms = Shifted(TimeTextToMs(entry.time));
        if (ms == std::nearbyint(ms) && std::fabs(ms) < 1e15) {
            entry.startMs = ms;
        } else {
            char buffer[32];
            entry.startMs = TextToNumber(FormatNumber(ms, buffer));
        }
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return entries_[a].startMs < entries_[b].startMs;
    });

    std::vector<SubtitleRow>& rows = lines_.rows;
    rows.resize(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Entry& entry = entries_[order[i]];
        SubtitleRow& row = rows[i];
        SetNumberText(row.startMs, entry.startMs);
        row.timeText.assign(entry.time);
        SetIntegerText(row.lineNo, static_cast<std::int64_t>(i) + 1);
        row.text.assign(TextOf(entry));
        for (std::uint32_t w = entry.wordsBegin; w < entry.wordsEnd; ++w) {
            const double ms = Shifted(static_cast<double>(words_[w].ms));
            lines_.words.push_back(
                {static_cast<int>(i), static_cast<std::int64_t>(ms), words_[w].textOffset});
        }
    }
}

}  // namespace

void NormalizeLyricText(std::string& lyricText) {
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
