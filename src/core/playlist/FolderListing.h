// Listing a folder's files (its MP3 files) in the order a file manager shows
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// Orders names the way a file manager does: runs of digits compare as
// numbers (lesson2 before lesson10, of any length), other characters one by
// one with ASCII letters compared without regard to case. Names equal by
// that rule (lesson01 and lesson1, A and a) are ordered by their bytes, so
// the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// True when the part of `name` after its last "." is exactly "mp3" (case
// matters: it is also what pairs a track with its ".lrc" file). The rule for
// files dropped on the playlist.
bool HasMp3Extension(std::string_view name);

// True when the part of `name` after its last "." is "mp3" in any letter
// case ("mp3", "MP3", "Mp3"), as the pattern "*.mp3" of a folder's listing
// matches on the desktops learners come from.
bool HasMp3ExtensionInAnyCase(std::string_view name);

// The full paths of the regular files directly in `folder` (not in its
// subfolders; a link counts by what it leads to) whose names `matches`, in
// natural order of their names. `folder` may end in "/" or not. Empty when
// the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder, bool (*matches)(std::string_view));

// ListFiles of the names with HasMp3ExtensionInAnyCase.
std::vector<std::string> ListMp3Files(const std::string& folder);

}  // namespace vorlan
