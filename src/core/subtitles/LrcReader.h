// The LRC reader: turns the text of a subtitle file into the rows of the
// subtitle table.
//
// The reader does not parse lines. It cuts the whole text at every "[", then
// each piece at "]", and joins a time and its text with "|" on the way, which
// gives behaviour the rest of the player relies on: a row's text keeps the
// line break that ended its line in the file, so two rows joined show as two
// lines; a line with several tags gives one row per tag; information tags
// ([ti:...], [ar:...], [al:...], [by:...], [ver:...]) become rows at
// 00:00.00; pieces too short to be a tag and text after a "]" inside a line
// are dropped. The text of a row keeps everything after its first "|", so a
// bilingual line such as "Excuse me!|打扰一下！" stays whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan {

// Collapses runs of empty lines ("\r\n\r\n" becomes "\r\n" until none is
// left), then removes one "\r\n" from the end and one from the start. Lines
// holding only spaces are not empty and stay.
void NormalizeLyricText(std::string& lyricText);

// The rows of the subtitle table for a normalised subtitle text, in table
// order: sorted by their start times ("9:59.84" before "100:03.84", "0:01.5"
// before "00:12"), rows that start together in the order the file gives
// them, numbered from 1.
std::vector<SubtitleRow> ReadLrcRows(std::string_view lyricText);

}  // namespace vorlan
