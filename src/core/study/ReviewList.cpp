/*
 * Keeps the marked lines in memory and in a tab-separated file, and walks through a snapshot of
 * them during a review. Load reads the file into the list through ParseReviewList; Add, Remove and
 * MarkReviewed change the list in memory and then have Save rewrite the whole file from
 * ReviewListBytes. Writer and reader are a pair: each escape, the field order and the date form
 * must be changed on both sides together. An entry is identified by its lesson path and start
 * time. ReviewRound copies what it needs from the entries, so changes to the list do not disturb a
 * round that is running.
 */
#include "core/study/ReviewList.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "core/text/FileIO.h"
#include "core/text/PrivateFolder.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

// The first line of the file: the format's name and its version. A later
// version may add fields after the known ones; they are not read.
constexpr std::string_view kFormatName = "vorlan-review-list\t";
// Written at the top of the file. The reader compares only kFormatName, the part before the
// version number, so a header with another version is recognized too.
constexpr std::string_view kHeader = "vorlan-review-list\t1";
// In order: start, end, date marked, review count, escaped lesson path, escaped text.
constexpr std::size_t kFieldCount = 6;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// `bytes` with "\\", tab, CR and LF escaped and every byte that starts no
// UTF-8 sequence written as "\xHH", so that any bytes go on one line of a
// valid UTF-8 file.
void AppendEscaped(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (AppendFieldEscape(out, bytes[i])) {
            ++i;
            continue;
        }
        // A valid sequence is copied whole; looked at one by one, its continuation bytes would
        // start no sequence and be escaped.
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            // The byte is made unsigned before the shift, because a negative char would index
            // outside kHexDigits. A lone byte 0xE9 gives 14 and 9, written as "\xE9".
            const auto byte = static_cast<unsigned char>(bytes[i]);
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
}

// Takes upper-case digits only, the ones AppendEscaped writes; -1 marks everything else, the
// lower-case letters included.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes AppendEscaped wrote; nothing for a broken escape.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the field is broken.
        if (++i >= field.size()) {
            return std::nullopt;
        }
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 'x': {
                // Each digit's position is checked before it is read, so an escape cut off by the
                // end of the field yields -1 instead of a read past it.
                const int high = i + 1 < field.size() ? HexValue(field[i + 1]) : -1;
                const int low = i + 2 < field.size() ? HexValue(field[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    return std::nullopt;
                }
                out += static_cast<char>(high * 16 + low);
                // Leaves the index on the second digit; the loop's own step then moves past it.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Pads to two digits, so 9 becomes "09". DateIn relies on this fixed width.
void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// "2027-01-03 04:39".
std::string DateText(const LocalDateTime& when) {
    std::string text = std::to_string(when.year) + "-";
    AppendTwoDigits(text, when.month);
    text += '-';
    AppendTwoDigits(text, when.day);
    text += ' ';
    AppendTwoDigits(text, when.hour);
    text += ':';
    AppendTwoDigits(text, when.minute);
    return text;
}

// The whole text must be one decimal number: "12a" fails because parsing stops before the end. A
// minus sign is accepted, so callers check the range themselves.
std::optional<std::int64_t> NumberIn(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<LocalDateTime> DateIn(std::string_view text) {
    // A zero in this pattern stands for any digit, and the other characters must match exactly.
    // The fixed length is what makes the offsets of the substr calls below valid.
    constexpr std::string_view kForm = "0000-00-00 00:00";
    if (text.size() != kForm.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) {
            return std::nullopt;
        }
    }
    const auto year = NumberIn(text.substr(0, 4));
    const auto month = NumberIn(text.substr(5, 2));
    const auto day = NumberIn(text.substr(8, 2));
    const auto hour = NumberIn(text.substr(11, 2));
    const auto minute = NumberIn(text.substr(14, 2));
    // Hour and minute need no lower bound, because the pattern has already ruled out a minus sign.
    if (!year || !month || !day || !hour || !minute || *year < 1000 || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31 || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    return LocalDateTime{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day),
                         static_cast<int>(*hour), static_cast<int>(*minute)};
}

std::optional<ReviewEntry> EntryIn(std::string_view line) {
    // Every field counts, an empty last one (an empty text) too.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos, and the huge length that results is cut by substr to the
        // rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    // Only too few fields are refused; those after the sixth are ignored, which leaves room for a
    // later version's additions.
    if (fields.size() < kFieldCount) {
        return std::nullopt;
    }
    const auto startMs = NumberIn(fields[0]);
    const auto endMs = NumberIn(fields[1]);
    const auto marked = DateIn(fields[2]);
    const auto reviewed = NumberIn(fields[3]);
    auto path = Unescaped(fields[4]);
    auto text = Unescaped(fields[5]);
    // The limit on the review count keeps it within int for the cast below. The end may equal the
    // start but not precede it, and an empty text is allowed while an empty path is not.
    if (!startMs || !endMs || *startMs < 0 || *endMs < *startMs || !marked || !reviewed ||
        *reviewed < 0 || *reviewed > 1000000000 || !path || path->empty() || !text) {
        return std::nullopt;
    }
    return ReviewEntry{std::move(*path), *startMs, *endMs,
                       std::move(*text), *marked,  static_cast<int>(*reviewed)};
}

}  // namespace

std::string ReviewListBytes(const std::vector<ReviewEntry>& entries) {
    std::string out(kHeader);
    out += "\r\n";
    for (const ReviewEntry& entry : entries) {
        out += std::to_string(entry.startMs) + "\t" + std::to_string(entry.endMs) + "\t" +
               DateText(entry.marked) + "\t" + std::to_string(entry.timesReviewed) + "\t";
        // Escaping keeps tabs and line breaks out of the path and text, so the reader can split on
        // them without looking at escapes.
        AppendEscaped(out, entry.lessonPath);
        out += '\t';
        AppendEscaped(out, entry.text);
        out += "\r\n";
    }
    return out;
}

std::vector<ReviewEntry> ParseReviewList(std::string_view bytes, int* skipped) {
    std::vector<ReviewEntry> entries;
    int bad = 0;
    bool first = true;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        // After a last line without a line break this lies past the end of the bytes, which ends
        // the loop.
        start = end + 1;
        // Accepts files with LF endings as well as CR LF. A carriage return belonging to the text
        // was escaped, so none is lost here.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The header names the format; a file without one (its first line
        // damaged) is read all the same.
        if (std::exchange(first, false) && line.starts_with(kFormatName)) {
            continue;
        }
        if (line.empty()) {
            continue;
        }
        std::optional<ReviewEntry> entry = EntryIn(line);
        if (!entry) {
            ++bad;
            continue;
        }
        // Lines beyond the cap are still parsed, so that damaged ones among them are counted. As
        // the file runs newest first, the oldest entries are the ones left out.
        if (entries.size() < kReviewListCap) {
            entries.push_back(std::move(*entry));
        }
    }
    if (skipped != nullptr) {
        *skipped = bad;
    }
    return entries;
}

ReviewList::ReviewList(std::string path) : path_(std::move(path)) {}

bool ReviewList::Load(std::string* error) {
    // Cleared before reading, so that a failed or repeated Load leaves nothing of the earlier list
    // behind.
    entries_.clear();
    skippedLines_ = 0;
    FileReadResult read = ReadRegularFile(path_);
    if (read.missing) {
        return true;
    }
    if (!read.bytes) {
        if (error != nullptr) {
            *error = read.error;
        }
        return false;
    }
    entries_ = ParseReviewList(*read.bytes, &skippedLines_);
    return true;
}

std::vector<ReviewEntry>::iterator ReviewList::Find(std::string_view lessonPath,
                                                    std::int64_t startMs) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const ReviewEntry& entry) {
        return entry.startMs == startMs && entry.lessonPath == lessonPath;
    });
}

bool ReviewList::Add(ReviewEntry entry, std::string* error) {
    entry.text.resize(WithoutTrailingBreaks(entry.text).size());
    const auto earlier = Find(entry.lessonPath, entry.startMs);
    if (earlier != entries_.end()) {
        // The count must be taken over before the erase, which invalidates the iterator.
        entry.timesReviewed = earlier->timesReviewed;
        entries_.erase(earlier);
    }
    entries_.insert(entries_.begin(), std::move(entry));
    // The newest entry stands at the front, so cutting the tail drops the oldest.
    if (entries_.size() > kReviewListCap) {
        entries_.resize(kReviewListCap);
    }
    return Save(error);
}

bool ReviewList::Remove(std::string_view lessonPath, std::int64_t startMs, std::string* error) {
    const auto found = Find(lessonPath, startMs);
    if (found == entries_.end()) {
        return true;
    }
    entries_.erase(found);
    return Save(error);
}

bool ReviewList::MarkReviewed(std::string_view lessonPath, std::int64_t startMs,
                              std::string* error) {
    const auto found = Find(lessonPath, startMs);
    if (found == entries_.end()) {
        return true;
    }
    ++found->timesReviewed;
    return Save(error);
}

bool ReviewList::Save(std::string* error) const {
    // A bare file name, or a file directly under the root, has no folder to create.
    const std::size_t slash = path_.rfind('/');
    int createError = 0;
    if (slash != std::string::npos && slash > 0 &&
        !MakePrivateFolders(path_.substr(0, slash), &createError)) {
        if (error != nullptr) {
            *error =
                "无法创建文件夹“" + path_.substr(0, slash) + "”：" + SystemErrorText(createError);
        }
        return false;
    }
    WriteOptions options;
    options.newFileMode = 0600;
    return WriteFileAtomic(path_, ReviewListBytes(entries_), error, options);
}

// With starts 0, 4000 and 9000 and a mark at 6500 the distances are 6500, 2500 and 2500; the
// strict comparison keeps row 1, the earlier of the two nearest.
int ReviewRow(std::span<const std::int64_t> rowStartsMs, std::int64_t startMs) {
    int best = -1;
    std::int64_t bestDistance = 0;
    for (std::size_t row = 0; row < rowStartsMs.size(); ++row) {
        const std::int64_t distance =
            rowStartsMs[row] > startMs ? rowStartsMs[row] - startMs : startMs - rowStartsMs[row];
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(row);
            bestDistance = distance;
        }
    }
    return best;
}

ReviewRound::ReviewRound(const std::vector<ReviewEntry>& entries) {
    items_.reserve(entries.size());
    for (const ReviewEntry& entry : entries) {
        items_.push_back({entry.lessonPath, entry.startMs, entry.endMs});
    }
}

// From the last item the position moves to the item count, which is the end state; further calls
// leave it there.
bool ReviewRound::Next() {
    if (position_ < items_.size()) {
        ++position_;
    }
    return !AtEnd();
}

// The position stays as it is, because the next item slides into the gap. Removing the last item
// therefore ends the round.
void ReviewRound::RemoveCurrent() {
    if (!AtEnd()) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position_));
    }
}

// The total follows removals: deleting the third of five lines turns "第3条/共5条" into "第3条/共4条".
std::string ReviewRound::StatusText() const {
    if (AtEnd()) {
        return {};
    }
    return "复习：第" + std::to_string(position_ + 1) + "条/共" + std::to_string(items_.size()) +
           "条";
}

}  // namespace vorlan
