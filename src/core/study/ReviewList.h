// The review list: the lines the learner marked while studying, kept in the
// data folder so that they can be played again later, across lessons, and
// turned into flash cards.
//
// The file is line-based UTF-8: a first line naming the format and its
// version, then one entry a line, newest first, its fields separated by tabs.
// Every field is escaped so that any bytes survive (a tab, a line break, a
// backslash, a byte that is no UTF-8 all have an escape), and the file stays
// valid UTF-8 whatever paths and texts it holds. A damaged line is skipped
// when read; the others are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stage/PlayerServices.h"

namespace vorlan {

// The review list's file in the data folder.
inline constexpr std::string_view kReviewListFileName = "复习列表.tsv";

// The most entries the list keeps; a mark beyond drops the oldest.
inline constexpr std::size_t kReviewListCap = 10000;

struct ReviewEntry {
    std::string lessonPath;  // the lesson's path, as bytes
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;  // the line's text, without its closing line break
    LocalDateTime marked;
    int timesReviewed = 0;
};

class ReviewList {
  public:
    // The list kept in the file at `path`; empty until Load.
    explicit ReviewList(std::string path);

    // Reads the file. A missing file is an empty list; a line that cannot be
    // read (too few fields, a number or date that is none) is skipped and
    // counted in SkippedLines; entries beyond the cap are dropped. False,
    // with the reason in `error` (when given), only when the file exists but
    // cannot be read at all; the list is then empty.
    bool Load(std::string* error = nullptr);

    // Each change below is written to the file at once, whole, through a
    // temporary file (readable by the owner only, the folder made 0700 when
    // missing), so that nothing marked is lost. False, with the reason in
    // `error`, when the write failed; the list in memory is changed anyway.

    // Puts `entry` first (its text without a closing line break). A line of the same lesson and
    // start that is in the list already is taken out of its place first (its review count kept), so
    // a line marked again moves up instead of standing twice. The oldest entries beyond the cap go.
    bool Add(ReviewEntry entry, std::string* error = nullptr);
    // Takes out the entry of that lesson and start; true (and nothing
    // written) when there is none.
    bool Remove(std::string_view lessonPath, std::int64_t startMs, std::string* error = nullptr);
    // Counts one more review of the entry of that lesson and start.
    bool MarkReviewed(std::string_view lessonPath, std::int64_t startMs,
                      std::string* error = nullptr);

    // Newest first.
    const std::vector<ReviewEntry>& Entries() const { return entries_; }
    int SkippedLines() const { return skippedLines_; }
    const std::string& Path() const { return path_; }

  private:
    bool Save(std::string* error) const;
    std::vector<ReviewEntry>::iterator Find(std::string_view lessonPath, std::int64_t startMs);

    std::string path_;
    std::vector<ReviewEntry> entries_;
    int skippedLines_ = 0;
};

// The bytes of the list's file for `entries`, and the entries read back from
// such bytes (damaged lines skipped and counted in `skipped`, when given).
std::string ReviewListBytes(const std::vector<ReviewEntry>& entries);
std::vector<ReviewEntry> ParseReviewList(std::string_view bytes, int* skipped = nullptr);

// One line to play in a review: where it is.
struct ReviewItem {
    std::string lessonPath;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    bool operator==(const ReviewItem&) const = default;
};

// The row that plays a marked line once its lesson is loaded: of the rows'
// starts (in order, milliseconds), the one nearest to `startMs`, so that a
// line whose subtitle times were corrected since it was marked is still
// found; the earlier row on a tie. -1 for a lesson without rows.
int ReviewRow(std::span<const std::int64_t> rowStartsMs, std::int64_t startMs);

// One pass through the review list, newest first, over the entries as they
// were when it began: the order in which 复习错句 plays the marked lines.
class ReviewRound {
  public:
    explicit ReviewRound(const std::vector<ReviewEntry>& entries);

    bool AtEnd() const { return position_ >= items_.size(); }
    // The line to play now; only while not AtEnd.
    const ReviewItem& Current() const { return items_[position_]; }
    // Goes to the next line; false when the round is over.
    bool Next();
    // Takes the current line out of the round (it was deleted from the
    // list): the next one becomes current.
    void RemoveCurrent();
    std::size_t Count() const { return items_.size(); }
    // "复习：第k条/共n条" for the status line (k counted from 1); empty at the
    // end.
    std::string StatusText() const;

  private:
    std::vector<ReviewItem> items_;
    std::size_t position_ = 0;
};

}  // namespace vorlan
