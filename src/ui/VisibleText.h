// Cutting long text down to what a control can show. A subtitle line may be
// a megabyte long; laying out or drawing all of it would hold the window up
// for minutes, while only a few thousand characters can ever be on the
// screen. These cuts are for drawing only: the subtitle rows keep their text
// whole. Counts are in characters (code points); no cut splits a character
// (the cuts themselves, Utf8Prefix and Utf8Middle, are the core's text rules).
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

#include "core/text/Text.h"

namespace vorlan {

// `text` without the white space (ASCII blanks and line breaks) at its end.
std::string_view TrimTrailingBlanks(std::string_view text);

// The most characters that a box `widthPx` × `heightPx` pixels can show in
// a font at least `minFontPx` pixels high, wrapped into lines: no character
// is narrower than a sixth of the font's height (nor than one pixel), and
// lines are at least as far apart as the font is high. At least 1.
std::size_t MostVisibleChars(int widthPx, int heightPx, int minFontPx);

}  // namespace vorlan
