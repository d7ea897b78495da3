/*
 * Composes the text of the subtitle box and the lyrics window from the current row, the language
 * choice and the word times, and stores the fonts and colours chosen for the display. Language,
 * pause and word changes all lead back to ShowCurrentLine, which rebuilds everything. It leaves
 * the byte spans for drawing in boxLook_ and the number of words reached in wordsShown_, which
 * FollowWords compares with the media's position. The word lookups are binary searches, so words_
 * must be ordered by row and, within a row, by start time.
 */
#include "core/display/SubtitleDisplay.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/subtitles/BilingualLine.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// The last of two or more passes of the line is playing: the learner has
// heard it often enough to be shown its translation.
bool OnLastPass(const StateFields& state) {
    const double count = TextToNumber(state.activeRepeatCount);
    // A counter still at 0 is taken as pass 1: with a count of 2, counters 0 and 1 give false and
    // 2 gives true.
    return count > 1 && std::max(1.0, TextToNumber(state.repeatCounter)) >= count;
}

// Appends `text` to `box` as a line of its own; where it stands.
TextSpan AppendLine(std::string& box, std::string_view text) {
    // The span leaves out the line break: "abc" appended to an empty box gives [0, 3), and the
    // next line begins at 5.
    const TextSpan span{box.size(), box.size() + text.size()};
    box += text;
    box += "\r\n";
    return span;
}

// Whether `part` is the start of `row`'s own text (not its partner's).
bool IsTextOf(std::string_view part, const SubtitleRow& row) {
    // Compares addresses, not contents, so equal text held by the partner row does not match.
    return part.data() == row.text.data();
}

}  // namespace

void SubtitleDisplay::ShowCurrentLine() {
    const StateFields& state = stage_.state;
    const SubtitleTable& table = stage_.table;
    const std::vector<SubtitleRow>& rows = table.Rows();
    const int row = table.CurrentRow();
    const bool pairs = HasTranslationPairs(rows);
    // A line and its translation with one time are one line to show.
    const bool single = state.singleLineChecked || pairs;
    const int first = single || IsOddLineNumber(table.LineNumber(row)) ? row : row - 1;
    const int last = single ? first : first + 1;

    const std::span<const LrcWord> words = CurrentWords();
    // Remembered as the state now drawn; FollowWords redraws once a later position gives another
    // number.
    wordsShown_ = words.empty() ? 0 : WordsReached(words, stage_.media.GetPosition());
    const bool paused = state.resumeEnabled;
    const bool lastPass = OnLastPass(state);
    // These spans index the text about to be replaced, so they are emptied before the new ones are
    // collected.
    boxLook_.translations.clear();
    boxLook_.spokenWord = {};

    bool bilingual = false;
    for (int r = first; r <= last; ++r) {
        // One bilingual row is enough to put every row shown on lines of its own; otherwise the
        // texts are joined with no break added.
        bilingual = bilingual || BilingualLineOf(rows, r, pairs).hasTranslation;
    }
    std::string box;
    std::size_t ownTextAt =
        std::string::npos;  // where the current row's own text stands in the box
    std::string_view ownText;
    for (int r = first; r <= last; ++r) {
        if (!bilingual) {
            if (r == row) {
                ownTextAt = box.size();
                ownText = table.Text(r);
            }
            box += table.Text(r);
            continue;
        }
        const BilingualText line = BilingualLineOf(rows, r, pairs);
        const ShownLanguages shown = LanguagesShown(state.languageChoice, line, paused, lastPass);
        if (shown.original) {
            const TextSpan at = AppendLine(box, line.original);
            // Word offsets count within the current row's own text. If the original comes from the
            // partner row, or is hidden, ownTextAt stays npos and no word is marked.
            if (r == row && r >= 0 && IsTextOf(line.original, rows[static_cast<std::size_t>(r)])) {
                ownTextAt = at.begin;
                ownText = line.original;
            }
        }
        if (shown.translation) {
            boxLook_.translations.push_back(AppendLine(box, line.translation));
        }
    }

    // The word being spoken, and how far the words reached go.
    std::optional<std::size_t> filled;
    if (!words.empty() && ownTextAt != std::string::npos) {
        // A byte offset into ownText: 0 before the first word, then the start of the next word,
        // and the whole text after the last. With words at 0, 6 and 11 and one reached, it is 6.
        // The caps keep offsets beyond the text from reaching past its end.
        filled = wordsShown_ == 0 ? 0
                 : wordsShown_ < words.size()
                     ? std::min(words[wordsShown_].textOffset, ownText.size())
                     : ownText.size();
        if (wordsShown_ > 0) {
            const std::size_t begin = std::min(words[wordsShown_ - 1].textOffset, ownText.size());
            const std::string_view word = ownText.substr(begin, *filled - begin);
            // Blanks before the next word are not underlined: "hello " gives end 4 and a span of 5
            // bytes. A word of blanks alone leaves the span empty.
            const std::size_t end = word.find_last_not_of(" \t\r\n");
            if (end != std::string_view::npos) {
                boxLook_.spokenWord = {ownTextAt + begin, ownTextAt + begin + end + 1};
            }
        }
    }
    stage_.SetSubtitleBox(std::move(box));
    if (!state.singleLineChecked) {
        return;
    }
    const int percent = static_cast<int>(TruncateToInt(TextToNumber(state.highlightPercentText)));
    if (!bilingual) {
        stage_.lyrics.SetLines({state.subtitleBoxText, {}, percent, filled});
        return;
    }
    // With the single-line box checked, first and last both equal row, so this is the same line as
    // composed above.
    const BilingualText line = BilingualLineOf(rows, row, pairs);
    const ShownLanguages shown = LanguagesShown(state.languageChoice, line, paused, lastPass);
    // The fill is measured in the original's bytes, so a translation shown alone gets none.
    if (!shown.original) {
        stage_.lyrics.SetLines({line.translation, {}, percent, {}});
        return;
    }
    stage_.lyrics.SetLines({line.original,
                            shown.translation ? line.translation : std::string_view(), percent,
                            ownText.empty() ? std::nullopt : filled});
}

std::span<const LrcWord> SubtitleDisplay::CurrentWords() const {
    const int row = stage_.table.CurrentRow();
    if (words_ == nullptr || words_->empty() || row < 0) {
        return {};
    }
    // Only rows are compared, so the zeros in the probe do not matter; a row without words gives
    // an empty range.
    const auto [begin, end] =
        std::equal_range(words_->begin(), words_->end(), LrcWord{row, 0, 0},
                         [](const LrcWord& a, const LrcWord& b) { return a.row < b.row; });
    return {begin, end};
}

// A word counts as reached at its very start time: with starts 1000, 1500 and 2000, position 1500
// gives 2.
std::size_t SubtitleDisplay::WordsReached(std::span<const LrcWord> words, std::int64_t ms) {
    return static_cast<std::size_t>(
        std::partition_point(words.begin(), words.end(),
                             [ms](const LrcWord& word) { return word.startMs <= ms; }) -
        words.begin());
}

void SubtitleDisplay::FollowWords() {
    const std::span<const LrcWord> words = CurrentWords();
    // Tests for a different number, not a larger one, so a jump back also redraws.
    if (!words.empty() && WordsReached(words, stage_.media.GetPosition()) != wordsShown_) {
        ShowCurrentLine();
    }
}

std::int64_t SubtitleDisplay::MsToNextWord() const {
    const std::span<const LrcWord> words = CurrentWords();
    if (words.empty()) {
        return -1;
    }
    const std::int64_t position = stage_.media.GetPosition();
    const std::size_t reached = WordsReached(words, position);
    // The word at index reached is the first that starts after the position, so the result is at
    // least 1 when a word is left.
    return reached < words.size() ? words[reached].startMs - position : -1;
}

void SubtitleDisplay::ChooseLanguages(LanguageChoice choice) {
    stage_.state.languageChoice = choice;
    stage_.Changed(kControlsChanged);
    if (stage_.table.CurrentRow() >= 0) {
        ShowCurrentLine();
    }
}

// The other choices do not depend on the pause, so they need no redraw.
void SubtitleDisplay::FollowPause() {
    if (stage_.state.languageChoice == LanguageChoice::TranslationWhenPaused &&
        stage_.table.CurrentRow() >= 0) {
        ShowCurrentLine();
    }
}

void SubtitleDisplay::ApplyLyricsFont() {
    const StateFields& state = stage_.state;
    const int size = static_cast<int>(TruncateToInt(TextToNumber(state.lyricsFontSizeText)));
    stage_.lyrics.ApplyFont(state.lyricsFontNameText, size, kLyricsBold, kLyricsItalic,
                            kLyricsUnderline);
}

// A choice takes effect at once; a settings file that cannot be written
// leaves the file as it was while the display already shows the choice, and
// nothing is said.

void SubtitleDisplay::LoadDisplaySettings() {
    // The qualified name is needed: inside the class, the plain one finds this member and hides
    // the free function.
    display_ = vorlan::LoadDisplaySettings(settings_);
    stage_.Changed(kDisplayChanged);
}

void SubtitleDisplay::ChooseFont(DisplayTarget target) {
    const bool box = target == DisplayTarget::Box;
    // A reference into display_, so the assignment below already changes the font in force before
    // it is saved.
    FontSpec& shown = box ? display_.boxFont : display_.tableFont;
    std::optional<FontSpec> chosen = stage_.host.ChooseFont(target, shown);
    if (!chosen) {
        return;
    }
    shown = std::move(*chosen);
    shown.angle = 0;
    stage_.Changed(kDisplayChanged);
    if (box) {
        SaveBoxFont(settings_, shown);
    } else {
        SaveTableFont(settings_, shown);
    }
}

void SubtitleDisplay::OfferColour(DisplayTarget target) {
    stage_.host.OfferColour(
        target, target == DisplayTarget::Box ? display_.boxBackground : display_.tableBackground);
}

void SubtitleDisplay::ApplyColour(DisplayTarget target, std::uint32_t colour) {
    stage_.Changed(kDisplayChanged);
    if (target == DisplayTarget::Box) {
        display_.boxBackground = colour;
        SaveBoxColour(settings_, colour);
    } else {
        display_.tableBackground = colour;
        display_.tableTextBackground = colour;
        SaveTableColour(settings_, colour);
    }
}

}  // namespace vorlan
