// Whole-file reading and writing. Every file the player writes goes through
// WriteFileAtomic, so a crash or a full disk never leaves a half-written file.
// Reads take only regular files up to a size cap, so that a folder, a FIFO
// or a device where a file is expected can neither block nor exhaust the
// program. Reasons for failures are short Chinese texts for the learner.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

// The largest file read when no other cap is given.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

struct FileReadResult {
    std::optional<std::string> bytes;  // the whole content, when read
    bool missing = false;              // nothing at all at the path
    std::string error;                 // why nothing was read; empty when read
};

// Reads the regular file at `path` (a symbolic link is followed) whole, when
// it holds at most `maxBytes` bytes. Never blocks on a FIFO or a device and
// never throws.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes = kMaxFileBytes);

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path,
                                         std::size_t maxBytes = kMaxFileBytes);

// Replaces the file at `path` with `bytes`: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target, and
// the folder is flushed after the rename. When `path` is a symbolic link, the
// file it finally points to is replaced and the link stays. On failure the old
// file is left as it was, the temporary file is removed, and `error` (when
// given) receives the reason.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The temporary file names WriteFileAtomic makes for `path`'s file name end
// with this text and six letters or digits.
inline constexpr std::string_view kTempFileMark = ".vorlan-tmp-";

// Removes the temporary files that an interrupted WriteFileAtomic left in
// `folder` (regular files named "NAME.vorlan-tmp-XXXXXX"); nothing else is
// touched. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder);

// True when a new file can be made in `folder`: one is made and removed
// again (under a temporary file's name, so that a crash leaves nothing
// RemoveStaleTempFiles would not remove). Otherwise `error` (when given)
// receives the reason.
bool CheckFolderWritable(const std::string& folder, std::string* error = nullptr);

bool FileExists(const std::string& path);

// A short Chinese text for a system error number, for messages to the learner.
std::string SystemErrorText(int err);

}  // namespace vorlan
