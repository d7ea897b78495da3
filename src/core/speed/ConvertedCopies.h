// The speed copies of a lesson folder as 清除 finds and removes them: only
// the files our own naming rule derives from the folder's lessons that carry
// our mark, only in the very folder the lesson was loaded from, never
// through a link. The same test tells the conversion which files at those
// names it may replace: a file there that is not ours is the learner's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlan {

// Which folder a path named: its device and inode.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// The folder that `folder` names now (links followed); nothing when there is
// none.
std::optional<FolderId> FolderIdOf(const std::string& folder);

// Opens `folder` (it may end in "/"), following only the links that
// ResolveTrustedPath follows, when it is still the folder `expected`: the
// descriptor (close-on-exec), or -1 with `error` saying why.
int OpenSameFolder(const std::string& folder, const FolderId& expected, std::string* error);

// Whether the WAV file open at `fd` is a decoded copy of ours: it carries
// the program's mark, or it was made before the mark existed (WavOrigin's
// ToolLayout).
bool IsOurDecodedCopy(int fd);

// Whether the WAV file open at `fd` is a speed copy of ours: it carries the
// program's mark; or it was made before the mark existed (ToolLayout) beside
// a decoded copy of ours open at `decoded` (-1: none) with the same channels,
// rate and sample size, and within 2 % as long as one row of the speed table
// makes from it. So a learner's own PCM file at a speed copy's name stays
// the learner's.
bool IsOurSpeedCopy(int fd, int decoded);

// Whether a speed copy of ours (IsOurSpeedCopy) stands at `convertedWav`,
// beside the decoded copy `decodedWav`, both reached only through links the
// learner may follow.
bool IsOurSpeedCopyAt(const std::string& convertedWav, const std::string& decodedWav);

// The names of our copies in the open folder `folder`: the decoded WAV and
// the speed copy (DeriveTrackPaths) of each file there that a decoder takes
// (mp3, flac, ape, m4a, any case), where a regular file of that name stands
// that is ours (IsOurDecodedCopy, IsOurSpeedCopy; a link, a folder or the
// learner's file of that name is no copy). In natural order.
std::vector<std::string> ConvertedCopiesIn(int folder);

// Removes the copy `name` from the open folder `folder` when it is still a
// regular file there; false with `error` saying why when it could not.
bool RemoveConvertedCopy(int folder, const std::string& name, std::string* error);

}  // namespace vorlan
