#include "core/subtitles/LrcReader.h"

#include <algorithm>

#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::size_t kTagSegmentBytes = 9;  // "01:05.30]"

// An entry "time|text" cut at its first "|": the time, and the text when
// there is one (an empty remainder is no part, as with SplitText).
struct EntryParts {
    std::string_view time;
    std::string_view text;
    bool hasText = false;
};

EntryParts SplitEntry(std::string_view entry) {
    const std::size_t bar = entry.find('|');
    if (bar == std::string_view::npos) {
        return {entry, {}, false};
    }
    const std::string_view rest = entry.substr(bar + 1);
    return {entry.substr(0, bar), rest, !rest.empty()};
}

bool IsInformationTag(std::string_view time) {
    return time.starts_with("ti") || time.starts_with("ar") || time.starts_with("al") ||
           time.starts_with("by") || time.starts_with("ver");
}

std::string JoinEntry(std::string_view time, std::string_view text) {
    std::string entry;
    entry.reserve(time.size() + 1 + text.size());
    entry.append(time);
    entry += '|';
    entry.append(text);
    return entry;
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
    // Entries "time|text", one per tag that has a text after it.
    std::vector<std::string> entries;
    std::vector<std::string> pendingTimes;
    for (const std::string& segment : SplitText(lyricText, "[")) {
        if (segment.size() > kTagSegmentBytes) {
            const std::vector<std::string> parts = SplitText(segment, "]");
            if (parts.size() >= 2) {
                entries.push_back(JoinEntry(parts[0], parts[1]));
                for (const std::string& time : pendingTimes) {
                    entries.push_back(JoinEntry(time, parts[1]));
                }
            }
            pendingTimes.clear();
        } else if (segment.size() == kTagSegmentBytes) {
            pendingTimes.push_back(SplitText(segment, "]").front());
        }
    }

    // Information tags and entries without a text become rows at 00:00.00.
    for (std::string& entry : entries) {
        const EntryParts parts = SplitEntry(entry);
        if (!parts.hasText || IsInformationTag(parts.time)) {
            entry = JoinEntry("00:00.00", parts.time);
        }
    }
    // In time order, whatever the width of the minutes or the number of
    // decimals; entries that start together keep the file's order, so that a
    // line stays before its translation. The order is that of the starts as
    // written in the table, which is what playback reads: a start beyond a
    // double's range is written as 0, one beyond 1e31 as its digits before
    // the exponent.
    struct Timed {
        std::string startText;
        double startMs;
        std::size_t entry;
    };
    std::vector<Timed> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Timed timed{{}, 0.0, i};
        SetNumberText(timed.startText, TimeTextToMs(SplitEntry(entries[i]).time));
        timed.startMs = TextToNumber(timed.startText);
        order.push_back(std::move(timed));
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Timed& a, const Timed& b) { return a.startMs < b.startMs; });

    std::vector<SubtitleRow> rows;
    rows.reserve(entries.size());
    std::int64_t lineNo = 0;
    for (Timed& timed : order) {
        ++lineNo;
        const EntryParts parts = SplitEntry(entries[timed.entry]);
        if (!parts.hasText) {
            continue;
        }
        SubtitleRow row;
        row.startMs = std::move(timed.startText);
        row.timeText.assign(parts.time);
        SetIntegerText(row.lineNo, lineNo);
        row.text.assign(parts.text);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vorlan
