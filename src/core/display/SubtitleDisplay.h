// What the learner sees of the lines: the current line in the subtitle box
// and the lyrics window, the lyrics window's font, and the fonts and colours
// of the subtitle box and table, kept in the settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/display/DisplaySettings.h"
#include "core/settings/ProfileFile.h"
#include "core/stage/PlayerStage.h"
#include "core/subtitles/LrcReader.h"

namespace vorlan {

// Bytes [begin, end) of the subtitle box's text.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextSpan&) const = default;
};

// How the box draws its text beyond the font chosen: the translations of
// bilingual lines in a smaller size, each on the line below its original,
// and the word being spoken of a word-timed line underlined.
struct SubtitleBoxLook {
    std::vector<TextSpan> translations;
    TextSpan spokenWord;  // empty when no word is being spoken
    bool operator==(const SubtitleBoxLook&) const = default;
};

class SubtitleDisplay {
  public:
    SubtitleDisplay(PlayerStage& stage, ProfileFile& settings)
        : stage_(stage), settings_(settings) {}

    // The current row's line in the box and the lyrics window; with the
    // single-line box unchecked, lines 1 and 2, 3 and 4, ... in the box as
    // pairs, whichever of the two is current. A bilingual line ("A|B", or a
    // line and its translation with one time) is shown as its two languages,
    // each on a line of its own, as the learner's LanguageChoice says; the
    // line of a file without translations is shown as it stands.
    void ShowCurrentLine();
    const SubtitleBoxLook& BoxLook() const { return boxLook_; }
    // The display menu's choice: the current line is shown anew with it.
    void ChooseLanguages(LanguageChoice choice);
    // The learner paused or went on: under "译文在暂停时显示" the current line
    // is shown anew, its translation with the pause.
    void FollowPause();
    // The word times of the rows (the lesson's, kept for as long as this
    // display): a word-timed line is highlighted word by word.
    void FollowWordTimes(const std::vector<LrcWord>& words) { words_ = &words; }
    // Shows the current line anew once the media's position has reached
    // another of its words; nothing, and nothing allocated, otherwise.
    void FollowWords();
    // How far the media is from the current line's next word, in media
    // milliseconds; -1 when no word is to come (the media's position is
    // read only for a word-timed line).
    std::int64_t MsToNextWord() const;
    void ApplyLyricsFont();

    const DisplaySettings& Settings() const { return display_; }
    // Reads the display settings (a missing key gives its default) and
    // shows them.
    void LoadDisplaySettings();
    // The font item of `target`'s menu: asks for a font, starting from the
    // one shown. A confirmed font is shown and its six keys are written; a
    // cancel changes and writes nothing.
    void ChooseFont(DisplayTarget target);
    // The background-colour item of `target`'s menu: offers the picker,
    // showing the colour in force; nothing changes until a colour is picked.
    void OfferColour(DisplayTarget target);
    // A colour picked for `target` (0x00BBGGRR): shown and written. The
    // table's background and its text background take it together.
    void ApplyColour(DisplayTarget target, std::uint32_t colour);

  private:
    // The current row's word tags; none for a line without them.
    std::span<const LrcWord> CurrentWords() const;
    // How many of `words` the position `ms` has reached.
    static std::size_t WordsReached(std::span<const LrcWord> words, std::int64_t ms);

    PlayerStage& stage_;
    ProfileFile& settings_;
    DisplaySettings display_;
    SubtitleBoxLook boxLook_;
    const std::vector<LrcWord>* words_ = nullptr;
    std::size_t wordsShown_ = 0;  // of the current line's words, those highlighted
};

}  // namespace vorlan
