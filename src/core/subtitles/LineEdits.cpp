#include "core/subtitles/LineEdits.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr const char* kNoCurrentLine = "没有当前句";
constexpr const char* kNotInsideLine = "播放位置不在当前句中间，无法在此处分句";
constexpr const char* kNoNextLine = "当前句已是最后一句，没有下一句可以合并";
constexpr const char* kNoEarlier = "开始时间不能再提前了";
constexpr const char* kNoLater = "开始时间不能再推后了";
constexpr const char* kSourceDiffers = "字幕列表与字幕文件不一致，请重新打开";
constexpr const char* kNoTag = "保存失败：这一句在字幕文件中没有可以修改的时间标签";
constexpr const char* kNotTagsAlone =
    "保存失败：字幕文件中这几句的写法无法只改时间标签，文件未改动";

// Whole milliseconds of a start as a row holds it. A start beyond any lesson
// (a tag of a hundred digits) is held at a bound that keeps every sum of
// such times exact.
std::int64_t Ms(std::string_view startText) {
    constexpr double kBound = 1e15;  // some 30,000 years
    const double ms = TextToNumber(startText);
    if (!(ms > -kBound)) {
        return static_cast<std::int64_t>(-kBound);
    }
    return std::llround(std::min(ms, kBound));
}

// A difference of the source's times in the table's time, and back.
std::int64_t TableDifference(std::int64_t sourceMs, const SpeedRow* speed) {
    return speed == nullptr ? sourceMs : ScaleMs(static_cast<double>(sourceMs), *speed);
}

std::int64_t SourceDifference(std::int64_t tableMs, const SpeedRow* speed) {
    return speed == nullptr ? tableMs
                            : std::llround(static_cast<double>(tableMs) * 10000.0 /
                                           static_cast<double>(speed->factorTenThousandths));
}

// Where the edited row of the table ends: where the next one starts, or the last
// line's end.
std::int64_t EndOf(const std::vector<SubtitleRow>& rows, const LineEdit& edit) {
    const auto next = static_cast<std::size_t>(edit.row) + 1;
    return next < rows.size() ? Ms(rows[next].startMs) : edit.lastLineEndMs;
}

// Why the step cannot be made on the table's rows; empty when it can.
std::string CheckStep(const std::vector<SubtitleRow>& rows, const LineEdit& edit) {
    if (edit.row < 0 || static_cast<std::size_t>(edit.row) >= rows.size()) {
        return kNoCurrentLine;
    }
    const auto row = static_cast<std::size_t>(edit.row);
    const std::int64_t start = Ms(rows[row].startMs);
    const std::int64_t end = EndOf(rows, edit);
    const std::int64_t move = TableDifference(kLineStartMoveMs, edit.speed);
    switch (edit.kind) {
        case LineEditKind::Split:
            if (edit.positionMs - start < kShortestMendedLineMs ||
                end - edit.positionMs < kShortestMendedLineMs) {
                return kNotInsideLine;
            }
            break;
        case LineEditKind::Join:
            if (row + 1 >= rows.size()) {
                return kNoNextLine;
            }
            break;
        case LineEditKind::StartEarlier:
            if (start - move < 0 ||
                (row > 0 && start - move - Ms(rows[row - 1].startMs) < kShortestMendedLineMs)) {
                return kNoEarlier;
            }
            break;
        case LineEditKind::StartLater:
            if (end - (start + move) < kShortestMendedLineMs) {
                return kNoLater;
            }
            break;
    }
    return {};
}

// Which row before the step row `i` after it is: the same line unchanged
// (`kept`), or a line the step made or changed from row `from`.
struct Origin {
    std::size_t from;
    bool kept;
};

Origin OriginOf(const LineEdit& edit, std::size_t i) {
    const auto row = static_cast<std::size_t>(edit.row);
    switch (edit.kind) {
        case LineEditKind::Split:
            if (i < row) {
                return {i, true};
            }
            return i <= row + 1 ? Origin{row, false} : Origin{i - 1, true};
        case LineEditKind::Join:
            if (i < row) {
                return {i, true};
            }
            return i == row ? Origin{row, false} : Origin{i + 1, true};
        case LineEditKind::StartEarlier:
        case LineEditKind::StartLater:
            break;
    }
    return {i, i != row};
}

std::size_t RowCountAfter(const LineEdit& edit, std::size_t before) {
    switch (edit.kind) {
        case LineEditKind::Split:
            return before + 1;
        case LineEditKind::Join:
            return before - 1;
        case LineEditKind::StartEarlier:
        case LineEditKind::StartLater:
            break;
    }
    return before;
}

// ---- The step in a subtitle file's text.

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsWide(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A line never starts with a mark that closes what stands before it.
bool StartsWithClosingMark(std::string_view text) {
    constexpr std::string_view kMarks[] = {"，", "。", "！", "？", "、", "；", "：", "”",
                                           "’",  "）", "》", "」", "』", "…",  ",",  ".",
                                           "!",  "?",  ";",  ":",  ")",  "\"", "'"};
    return std::any_of(std::begin(kMarks), std::end(kMarks),
                       [text](std::string_view mark) { return text.starts_with(mark); });
}

// Where a split cuts a line's visible text (without its last line breaks),
// in bytes, and whether one of its lines starts there.
struct Cut {
    std::size_t at = 0;
    bool lineStart = false;
};

// Of the places nearest the share, a line's start is taken first, then a
// place after a space or a punctuation mark, then one between characters.
std::optional<Cut> ChooseCut(std::string_view text, double share) {
    const auto characters = static_cast<double>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
    const double target = share * characters;
    std::optional<Cut> best;
    double bestDistance = 0;
    int bestRank = 0;
    double before = 0;         // characters before byte i
    std::size_t previous = 0;  // where the character before byte i starts
    bool visibleBefore = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsContinuation(c)) {
            continue;
        }
        if (visibleBefore && !StartsWithClosingMark(text.substr(i))) {
            const char p = text[i - 1];
            const bool lineStart = IsBreak(p) && !IsBreak(c);
            // ASCII text is cut only at its spaces ("3.5" and "U.S." stay whole).
            const bool afterMark =
                IsBlank(p) ||
                (IsWide(p) && StartsWithClosingMark(text.substr(previous, i - previous)));
            const bool between =
                !IsBreak(p) && !IsBlank(c) && !IsBreak(c) && (IsBlank(p) || IsWide(p) || IsWide(c));
            const int rank = lineStart ? 0 : afterMark ? 1 : 2;
            const double distance = std::abs(before - target);
            if ((lineStart || between) && (!best || distance < bestDistance ||
                                           (distance == bestDistance && rank < bestRank))) {
                best = Cut{i, lineStart};
                bestDistance = distance;
                bestRank = rank;
            }
        }
        before += 1;
        previous = i;
        visibleBefore = visibleBefore || (!IsBlank(c) && !IsBreak(c));
    }
    return best;
}

std::string_view BreakOf(LineBreakStyle style) {
    switch (style) {
        case LineBreakStyle::Lf:
            return "\n";
        case LineBreakStyle::Cr:
            return "\r";
        case LineBreakStyle::CrLf:
            break;
    }
    return "\r\n";
}

// The leading time tag that row `row` of the file's rows was read from: of
// the rows with its time text, the same place among the tags with that text.
std::optional<LeadingTimeTag> TagOfRow(std::string_view body, const std::vector<SubtitleRow>& rows,
                                       std::size_t row) {
    const std::string& timeText = rows[row].timeText;
    auto skip = std::count_if(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(row),
                              [&](const SubtitleRow& r) { return r.timeText == timeText; });
    for (const LeadingTimeTag& placed : LeadingTimeTags(body)) {
        if (body.substr(placed.offset + 1, placed.tag.length - 2) == timeText && skip-- == 0) {
            return placed;
        }
    }
    return std::nullopt;
}

// Adds the second part's tag, `placed` moved by `differenceMs`, into the text
// of the line `placed` begins, cut by `share` (ChooseCut).
void SplitInText(std::string& fileText, std::string_view body, const LeadingTimeTag& placed,
                 const std::string& tag, double share, LineBreakStyle lineBreaks) {
    std::size_t textStart = placed.offset + placed.tag.length;
    while (const std::optional<TimeTag> next = ParseTimeTag(body.substr(textStart))) {
        textStart += next->length;
    }
    const std::size_t textEnd = std::min(body.find_first_of("[]", textStart), body.size());
    const std::string_view text = body.substr(textStart, textEnd - textStart);
    const std::size_t lastVisible = text.find_last_not_of("\r\n");
    const std::size_t visibleEnd = lastVisible == std::string_view::npos ? 0 : lastVisible + 1;
    const std::string_view ownBreak = text.substr(visibleEnd).starts_with("\r\n")
                                          ? std::string_view("\r\n")
                                          : text.substr(visibleEnd, 1);
    const std::optional<Cut> cut = ChooseCut(text.substr(0, visibleEnd), share);
    const std::string_view lineBreak = cut && cut->lineStart ? std::string_view()
                                       : ownBreak.empty()    ? BreakOf(lineBreaks)
                                                             : ownBreak;
    std::string inserted;
    inserted.reserve(lineBreak.size() + tag.size());
    inserted.append(lineBreak);
    inserted.append(tag);
    fileText.insert(textStart + (cut ? cut->at : visibleEnd), inserted);
}

// The step made in the file's text: the inner text of the tag it wrote
// (none for a join), or why it cannot be made there.
struct TextStep {
    const char* error = nullptr;
    std::string tagText;
};

TextStep StepInText(std::string& fileText, const std::vector<SubtitleRow>& rows,
                    const LineEdit& edit, std::int64_t differenceMs, double share,
                    LineBreakStyle lineBreaks) {
    const std::string body = fileText.substr(0, fileText.find('\0'));
    const auto row = static_cast<std::size_t>(edit.row);
    const std::size_t tagged = edit.kind == LineEditKind::Join ? row + 1 : row;
    const std::optional<LeadingTimeTag> placed = TagOfRow(body, rows, tagged);
    if (!placed) {
        return {kNoTag, {}};
    }
    if (edit.kind == LineEditKind::Join) {
        fileText.erase(placed->offset, placed->tag.length);
        return {};
    }
    std::string tag;
    AppendShiftedTag(tag, placed->tag, differenceMs);
    // A tag cut to its length (minutes of many digits) may be no time tag.
    const std::optional<TimeTag> written = ParseTimeTag(tag);
    if (!written || written->length != tag.size()) {
        return {kNotTagsAlone, {}};
    }
    if (edit.kind == LineEditKind::Split) {
        SplitInText(fileText, body, *placed, tag, share, lineBreaks);
    } else {
        fileText.replace(placed->offset, placed->tag.length, tag);
    }
    return {nullptr, tag.substr(1, tag.size() - 2)};
}

bool SameLine(const SubtitleRow& a, const SubtitleRow& b) {
    return a.startMs == b.startMs && a.timeText == b.timeText && a.text == b.text;
}

std::string WithoutBreaks(const std::string& text) {
    return ReplaceAll(text, "\r\n", "");
}

// The file's rows read back after the step are those before it but for the
// step: no other line gained, lost or changed anything.
bool OnlyTheStepChanged(const std::vector<SubtitleRow>& before,
                        const std::vector<SubtitleRow>& after, const LineEdit& edit,
                        const std::string& tagText) {
    if (after.size() != RowCountAfter(edit, before.size())) {
        return false;
    }
    const auto row = static_cast<std::size_t>(edit.row);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Origin origin = OriginOf(edit, i);
        const SubtitleRow& was = before[origin.from];
        bool same = false;
        if (origin.kept) {
            same = SameLine(after[i], was);
        } else if (edit.kind == LineEditKind::Join) {
            same =
                after[i].timeText == was.timeText && after[i].text == was.text + before[i + 1].text;
        } else if (edit.kind != LineEditKind::Split) {
            same = after[i].timeText == tagText && after[i].text == was.text;
        } else if (i == row) {
            same = after[i].startMs == was.startMs && after[i].timeText == was.timeText;
        } else {
            same = after[i].timeText == tagText &&
                   WithoutBreaks(after[row].text + after[i].text) == WithoutBreaks(was.text);
        }
        if (!same) {
            return false;
        }
    }
    return true;
}

// ---- The step in lines found from the pauses.

void StepInFoundLines(std::vector<PauseLine>& lines, const LineEdit& edit, std::int64_t startMs) {
    const auto row = static_cast<std::size_t>(edit.row);
    PauseLine& line = lines[row];
    switch (edit.kind) {
        case LineEditKind::Split: {
            PauseLine second = line;
            second.startMs = startMs;
            second.soundStartMs = startMs;
            line.soundEndMs = startMs;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1, second);
            break;
        }
        case LineEditKind::Join:
            line.soundEndMs = lines[row + 1].soundEndMs;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1);
            break;
        case LineEditKind::StartEarlier:
        case LineEditKind::StartLater:
            line.startMs = startMs;
            break;
    }
}

// The table's rows after the step: the source's rows, each at the table's
// time of the row it came from, moved by the difference the step made.
std::vector<SubtitleRow> PlaceRows(std::vector<SubtitleRow> after,
                                   const std::vector<SubtitleRow>& before,
                                   const std::vector<SubtitleRow>& table, const LineEdit& edit) {
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Origin origin = OriginOf(edit, i);
        const std::string& start = table[origin.from].startMs;
        if (origin.kept || after[i].startMs == before[origin.from].startMs) {
            after[i].startMs = start;
        } else {
            const std::int64_t moved = Ms(after[i].startMs) - Ms(before[origin.from].startMs);
            SetIntegerText(after[i].startMs, Ms(start) + TableDifference(moved, edit.speed));
        }
    }
    return after;
}

}  // namespace

std::vector<SubtitleRow> SourceRows(const LineSource& source) {
    return source.found ? PauseLineRows(source.foundLines)
                        : ReadLrcRows(LyricTextOf(source.fileText));
}

MendedLines MendLines(const std::vector<SubtitleRow>& rows, const LineSource& source,
                      const LineEdit& edit) {
    MendedLines mended;
    mended.error = CheckStep(rows, edit);
    if (!mended.error.empty()) {
        return mended;
    }
    const std::vector<SubtitleRow> before = SourceRows(source);
    if (before.size() != rows.size()) {
        mended.error = kSourceDiffers;
        return mended;
    }
    const auto row = static_cast<std::size_t>(edit.row);
    const std::int64_t start = Ms(rows[row].startMs);
    std::int64_t differenceMs = 0;
    double share = 0;  // of the line's time before the split
    switch (edit.kind) {
        case LineEditKind::Split:
            differenceMs = SourceDifference(edit.positionMs - start, edit.speed);
            share = static_cast<double>(edit.positionMs - start) /
                    static_cast<double>(EndOf(rows, edit) - start);
            break;
        case LineEditKind::Join:
            break;
        case LineEditKind::StartEarlier:
            differenceMs = -kLineStartMoveMs;
            break;
        case LineEditKind::StartLater:
            differenceMs = kLineStartMoveMs;
            break;
    }

    LineSource after = source;
    if (source.found) {
        StepInFoundLines(after.foundLines, edit, Ms(before[row].startMs) + differenceMs);
    } else {
        const TextStep step =
            StepInText(after.fileText, before, edit, differenceMs, share, source.lineBreaks);
        if (step.error != nullptr) {
            mended.error = step.error;
            return mended;
        }
        if (!OnlyTheStepChanged(before, SourceRows(after), edit, step.tagText)) {
            mended.error = kNotTagsAlone;
            return mended;
        }
    }
    mended.rows = PlaceRows(SourceRows(after), before, rows, edit);
    mended.source = std::move(after);
    return mended;
}

}  // namespace vorlan
