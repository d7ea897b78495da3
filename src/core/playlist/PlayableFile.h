// Why a playlist entry's file cannot be played, in words for the learner.
#pragma once

#include <string>

namespace vorlan {

// True when `path` may be handed to the media player at all: an absolute
// path naming a regular file, or naming nothing (the player then says it is
// missing). An address ("http://..."), a text that looks like an option
// ("-v") or a special file (a FIFO, which would hang the player) is not.
bool IsLocalFilePath(const std::string& path);

// Why the media player could not open `path`, for "无法播放：NAME（REASON）":
// the file is missing or cannot be reached, is not a local file, is empty,
// cannot be read, or holds no audio the player can decode.
std::string UnplayableReason(const std::string& path);

// Why `path`, given to the player to add (on its command line, by a second
// start, by the desktop's OpenUri), adds nothing: "文件不存在", "不是.mp3文件"
// or the system's reason. Empty for a folder or an existing MP3 file (".mp3"
// exactly, as for dropped files).
std::string GivenPathProblem(const std::string& path);

}  // namespace vorlan
