// The LRC reader: turns the text of a subtitle file into the rows of the
// subtitle table, and keeps what else the file says about its lines.
//
// The reader does not parse lines. It cuts the whole text at every "[", then
// each piece at "]", and joins a time and its text with "|" on the way, which
// gives behaviour the rest of the player relies on: a row's text keeps the
// line break that ended its line in the file, so two rows joined show as two
// lines; a line with several tags gives one row per tag; pieces too short to
// be a tag and text after a "]" inside a line are dropped. The text of a row
// keeps everything after its first "|", so a bilingual line such as
// "Excuse me!|打扰一下！" stays whole.
//
// Only time tags give rows. A time is a number (optional sign, digits,
// optional point and digits) followed by ":" and whatever comes after it
// ("01:05.30", "0:01.5", "1:2"). Every other tag is an information tag
// ([ti:...], [ar:...], [al:...], [by:...], [offset:...], [length:...],
// [#:...], [xyz:...], []) and gives no row, so the lines are numbered from
// the first timed one. Of the information tags, the title, artist and album
// are kept for the track, and [offset:] moves every line: a positive offset
// in milliseconds makes the lines come sooner, none earlier than 0.
//
// Word-timed lines ("[00:12.00]<00:12.00>Good <00:12.50>morning") show
// without their word tags; the times of the words are kept beside the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan {

// One word tag of a word-timed line: when the word that follows it is
// reached, and where that word begins in its row's text. A tag at the very
// end of a line's text marks where the last word ends.
struct LrcWord {
    int row = 0;                 // the row's index in LrcLines::rows
    std::int64_t startMs = 0;    // in the rows' time: the file's offset applied
    std::size_t textOffset = 0;  // bytes into the row's text (UTF-8)
    bool operator==(const LrcWord&) const = default;
};

// Everything the reader takes from a subtitle text.
struct LrcLines {
    std::vector<SubtitleRow> rows;  // in table order, numbered from 1
    // The values of the first [ti:], [ar:] and [al:] tags (names in any
    // case), without the spaces around them; empty where the file has none.
    std::string title;
    std::string artist;
    std::string album;
    // The first [offset:] tag's value in whole milliseconds, already applied
    // to the rows' starts and the words' times.
    std::int64_t offsetMs = 0;
    // The word tags of every row, by row and in the order of the line.
    std::vector<LrcWord> words;
    bool operator==(const LrcLines&) const = default;
};

// Collapses runs of empty lines ("\r\n\r\n" becomes "\r\n" until none is
// left), then removes one "\r\n" from the end and one from the start. Lines
// holding only spaces are not empty and stay.
void NormalizeLyricText(std::string& lyricText);

// What a normalised subtitle text holds. The rows are sorted by their start
// times ("9:59.84" before "100:03.84", "0:01.5" before "00:12"); rows that
// start together stay in the order the file gives them, so a line comes
// before its translation.
LrcLines ReadLrc(std::string_view lyricText);

// The rows of ReadLrc alone.
std::vector<SubtitleRow> ReadLrcRows(std::string_view lyricText);

// The word tags of row `row` of `lines`, in the order of the line; none for
// a line without word tags.
std::span<const LrcWord> WordsOfRow(const LrcLines& lines, int row);

}  // namespace vorlan
