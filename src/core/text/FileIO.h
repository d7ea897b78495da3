// Whole-file reading and writing. Every file the player writes goes through
// WriteFileAtomic, so a crash or a full disk never leaves a half-written file.
// Reads take only regular files up to a size cap, so that a folder, a FIFO
// or a device where a file is expected can neither block nor exhaust the
// program. Reasons for failures are short Chinese texts for the learner.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlan {

// The largest file read when no other cap is given.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

// Which file a path named when it was read: enough to tell, before writing
// it back, that the file is still the one read and unchanged since.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileReadResult {
    std::optional<std::string> bytes;  // the whole content, when read
    FileIdentity identity;             // the file read, when read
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

// A symbolic link is followed on the learner's behalf only when nobody else
// can have laid it or swapped it since: the link belongs to the user running
// the program (or to root) and lies in a folder that nobody else can write,
// or one with the sticky bit (where nobody else can replace it). Whether the
// folder's group counts as somebody else: a group-writable folder is safe
// only when its group is the user's own private group (named after the user,
// no other members).
//
// The path that `path` finally names, following only such links (relative
// targets taken from the link's folder); the last part may be missing.
// Nothing when a link on the way may not be followed, or the chain is too
// long; `error` (when given) then says which link and why.
std::optional<std::string> ResolveTrustedPath(const std::string& path,
                                              std::string* error = nullptr);

struct WriteOptions {
    // When given, the file is written only while it is still this one,
    // unchanged: otherwise nothing is written and the error is `changedReason`.
    const FileIdentity* expected = nullptr;
    // When true, the file is written only while nothing is at the target yet.
    bool expectMissing = false;
    // The reason given when either expectation fails.
    const char* changedReason = "文件已被其他程序改动";
    // Whether a trusted link that leads to nothing yet may make its target.
    bool throughDanglingLink = true;
    // The permissions of a new file (the umask applies); a replaced file
    // keeps its own.
    mode_t newFileMode = 0666;
    // When given, receives the identity of the file written, for a later
    // write that insists on it.
    FileIdentity* written = nullptr;
};

// Replaces the file at `path` with `bytes`: the bytes go to a new temporary
// file (made exclusively, never through a link) in the same folder, which is
// flushed to disk and renamed over the target, and the folder is flushed
// after the rename. Links are followed only as ResolveTrustedPath says; the
// link stays and the file it leads to is replaced. Only a regular file, or
// nothing, is replaced: a FIFO, a device or a folder at the target refuses
// the write. On failure the old file is left as it was, the temporary file
// is removed, and `error` (when given) receives the reason.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     const WriteOptions& options = {});
// The same for the bytes of `pieces` one after another, handed to the
// system as they lie, so that a large file made of a few runs of bytes held
// elsewhere is never copied into one string first.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> pieces,
                     std::string* error = nullptr, const WriteOptions& options = {});

// The temporary file names WriteFileAtomic makes for `path`'s file name end
// with this text and six letters or digits.
inline constexpr std::string_view kTempFileMark = ".vorlan-tmp-";

// True for the names our temporary files and folders end in: kTempFileMark
// and six letters or digits, after at least one other character.
bool IsTempFileName(std::string_view name);

// When this run of the program began (it was loaded); no file it made is
// older.
timespec ProcessStartTime();

// Whether the file `st` describes was last changed before this run began.
bool MadeBeforeThisRun(const struct stat& st);

// Which temporary files RemoveStaleTempFiles takes.
enum class StaleRule {
    // Every one: the folder is the program's own (the data folder), held by
    // this instance alone.
    All,
    // Only the learner's own, made before this run began: the folder is the
    // learner's (a lesson folder), where another running instance may be
    // writing and other accounts may have laid look-alikes.
    LearnersFilesOfEarlierRuns,
};

// Removes the temporary files that an interrupted WriteFileAtomic left in
// `folder` (regular files named "NAME.vorlan-tmp-XXXXXX") as `rule` says;
// nothing else is touched. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder, StaleRule rule = StaleRule::All);

// True when a new file can be made in `folder`: one is made and removed
// again (under a temporary file's name, so that a crash leaves nothing
// RemoveStaleTempFiles would not remove). Otherwise `error` (when given)
// receives the reason.
bool CheckFolderWritable(const std::string& folder, std::string* error = nullptr);

bool FileExists(const std::string& path);

// True when anything at all, a dangling link included, is at `path`.
bool PathExists(const std::string& path);

// The identity of the regular file at `path` (links followed); nothing when
// there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The identity of the file that `st` describes.
FileIdentity IdentityOfStat(const struct stat& st);

// A short Chinese text for a system error number, for messages to the learner.
std::string SystemErrorText(int err);

}  // namespace vorlan
