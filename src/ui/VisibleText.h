// Cutting long text down to what a control can show. A subtitle line may be
// a megabyte long; laying out or drawing all of it would hold the window up
// for minutes, while only a few thousand characters can ever be on the
// screen. These cuts are for drawing only: the subtitle rows keep their text
// whole. Counts are in characters (code points); no cut splits a character.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace vorlan {

// At most the first `maxChars` characters of the UTF-8 `text`. Reads no
// further than the cut, so its cost does not grow with the text.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars);

// At most `maxChars` characters from the middle of the UTF-8 `text`, as many
// left of its centre as right of it: what stays in view when a line centred
// in a window is cut at both edges.
std::string_view Utf8Middle(std::string_view text, std::size_t maxChars);

// `text` without the white space (ASCII blanks and line breaks) at its end.
std::string_view TrimTrailingBlanks(std::string_view text);

// The most characters that a box `widthPx` × `heightPx` pixels can show in
// a font at least `minFontPx` pixels high, wrapped into lines: no character
// is narrower than a sixth of the font's height (nor than one pixel), and
// lines are at least as far apart as the font is high. At least 1.
std::size_t MostVisibleChars(int widthPx, int heightPx, int minFontPx);

}  // namespace vorlan
