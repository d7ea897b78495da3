#include "core/subtitles/LrcReader.h"

#include <algorithm>
#include <optional>

#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::size_t kTagSegmentBytes = 9;  // "01:05.30]"

// An entry: a time and its text, as if joined "time|text" and cut again at
// the first "|", so a "|" inside the time moves what follows it into the
// text. Both are views into the lyric text, but for a text so moved, which
// the entry holds itself.
struct Entry {
    std::string_view time;
    std::string_view text;
    std::optional<std::string> joinedText;

    std::string_view Text() const { return joinedText ? std::string_view(*joinedText) : text; }
};

Entry MakeEntry(std::string_view time, std::string_view text) {
    Entry entry;
    const std::size_t bar = time.find('|');
    entry.time = time.substr(0, bar);
    if (bar == std::string_view::npos) {
        entry.text = text;
    } else {
        entry.joinedText.emplace(time.substr(bar + 1));
        entry.joinedText->append("|").append(text);
    }
    return entry;
}

bool IsInformationTag(std::string_view time) {
    return time.starts_with("ti") || time.starts_with("ar") || time.starts_with("al") ||
           time.starts_with("by") || time.starts_with("ver");
}

// Calls `take` with each segment of `text` between "[" separators, as
// SplitText would give them, without copying any.
template <typename Take>
void ForEachSegment(std::string_view text, Take take) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t found = text.find('[', start);
        if (found == std::string_view::npos) {
            take(text.substr(start));
            return;
        }
        take(text.substr(start, found - start));
        start = found + 1;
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

std::vector<SubtitleRow> ReadLrcRows(std::string_view lyricText) {
    static constexpr std::string_view kZeroTime = "00:00.00";
    // Entries, one per tag that has a text after it: the text is what
    // follows the tag's "]" up to the next "]".
    std::vector<Entry> entries;
    std::vector<std::string_view> pendingTimes;
    ForEachSegment(lyricText, [&](std::string_view segment) {
        if (segment.size() > kTagSegmentBytes) {
            const std::size_t close = segment.find(']');
            if (close != std::string_view::npos && close + 1 < segment.size()) {
                const std::string_view rest = segment.substr(close + 1);
                const std::string_view text = rest.substr(0, rest.find(']'));
                entries.push_back(MakeEntry(segment.substr(0, close), text));
                for (const std::string_view time : pendingTimes) {
                    entries.push_back(MakeEntry(time, text));
                }
            }
            pendingTimes.clear();
        } else if (segment.size() == kTagSegmentBytes) {
            pendingTimes.push_back(segment.substr(0, segment.find(']')));
        }
    });

    // Information tags and entries without a text become rows at 00:00.00
    // whose text is the tag.
    for (Entry& entry : entries) {
        if (entry.Text().empty() || IsInformationTag(entry.time)) {
            entry.text = entry.time;
            entry.joinedText.reset();
            entry.time = kZeroTime;
        }
    }
    // In time order, whatever the width of the minutes or the number of
    // decimals; entries that start together keep the file's order, so that a
    // line stays before its translation. The order is that of the starts as
    // written in the table, which is what playback reads: a start beyond a
    // double's range is written as 0, one beyond 1e31 as its digits before
    // the exponent.
    struct Timed {
        double startMs;
        std::size_t entry;
    };
    std::vector<std::string> startTexts(entries.size());
    std::vector<Timed> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetNumberText(startTexts[i], TimeTextToMs(entries[i].time));
        order.push_back({TextToNumber(startTexts[i]), i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Timed& a, const Timed& b) { return a.startMs < b.startMs; });

    std::vector<SubtitleRow> rows;
    rows.reserve(entries.size());
    std::int64_t lineNo = 0;
    for (const Timed& timed : order) {
        ++lineNo;
        const Entry& entry = entries[timed.entry];
        if (entry.Text().empty()) {
            continue;
        }
        SubtitleRow row;
        row.startMs = std::move(startTexts[timed.entry]);
        row.timeText.assign(entry.time);
        SetIntegerText(row.lineNo, lineNo);
        row.text.assign(entry.Text());
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vorlan
