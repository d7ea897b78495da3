// The speed copies of a lesson folder as 清除 finds and removes them: only
// the files our own naming rule derives from the folder's lessons, only in
// the very folder the lesson was loaded from, never through a link.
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

// The names of our copies in the open folder `folder`: the decoded WAV and
// the speed copy (DeriveTrackPaths) of each file there that a decoder takes
// (mp3, flac, ape, m4a, any case), where a regular file of that name stands
// (a link or a folder of that name is no copy). In natural order.
std::vector<std::string> ConvertedCopiesIn(int folder);

// Removes the copy `name` from the open folder `folder` when it is still a
// regular file there; false with `error` saying why when it could not.
bool RemoveConvertedCopy(int folder, const std::string& name, std::string* error);

}  // namespace vorlan
