// Giving back to the system the memory the program holds without using it,
// as a Windows program trims its working set.
#pragma once

#include <string_view>

namespace vorlan {

// Returns the heap's free memory to the system.
void TrimHeap();

// Lets go of the pages of the font files the program has mapped: reading
// one glyph maps the 64 KB of the file around it, so that the few hundred
// glyphs of the window's Chinese captions held most of two Chinese fonts
// (6 MB). Those pages stay in the system's file cache and come back,
// without reading the disk, when a glyph is read again. Only read-only
// private mappings of font files are let go of: their pages are always the
// file's own bytes. It reads the list of the program's mappings, which
// costs about a millisecond: meant for the moments after new text was
// drawn (start-up, a new track), on the window's thread, which alone opens
// and closes fonts.
void LetGoOfFontPages();

// Whether `path`, a file mapped into memory, is a font file, by its name.
bool IsFontFile(std::string_view path);

}  // namespace vorlan
