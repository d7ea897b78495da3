/*
 * Tells WAV copies made by this program from other files by their header and origin, and lists and
 * removes such copies in a folder. FolderIdOf gives a folder's identity, which OpenSameFolder
 * later demands of the folder it opens. Listing and removal then work relative to that open
 * descriptor, so renaming the path does not lead them elsewhere. Descriptors passed in stay open
 * and belong to the caller.
 */
#include "core/speed/ConvertedCopies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "core/media/WavFile.h"
#include "core/playlist/FolderListing.h"
#include "core/playlist/TrackPaths.h"
#include "core/speed/ConversionPlan.h"
#include "core/speed/ToolProcesses.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// The regular file `name` of the open folder `folder`, opened for reading
// without following a link and without blocking; -1 when there is none.
int OpenRegularFileAt(int folder, const std::string& name) {
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO. The type is then checked on
    // the opened file itself, so what was checked is what gets read.
    const int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How far a copy made before the mark existed may be from the length the
// tempo change gives, in hundredths.
constexpr std::uint64_t kLengthTolerancePercent = 2;

}  // namespace

bool IsOurDecodedCopy(int fd) {
    return ReadWavOrigin(fd, ReadWavHeaderOf(fd)) != WavOrigin::Other;
}

bool IsOurSpeedCopy(int fd, int decoded) {
    const WavHeader header = ReadWavHeaderOf(fd);
    const WavOrigin origin = ReadWavOrigin(fd, header);
    // A mark settles the matter alone. A bare tool layout is too weak a sign without a decoded
    // copy to measure against, so it then counts as not ours.
    if (origin != WavOrigin::ToolLayout || decoded < 0) {
        return origin == WavOrigin::Marked;
    }
    const WavHeader source = ReadWavHeaderOf(decoded);
    // Byte counts compare as lengths only when channels, rate and sample size agree.
    if (ReadWavOrigin(decoded, source) == WavOrigin::Other || source.channels != header.channels ||
        source.sampleRate != header.sampleRate || source.bitsPerSample != header.bitsPerSample) {
        return false;
    }
    for (const SpeedRow& speed : kSpeedTable) {
        const std::uint64_t expected = TempoOutputBytes(source.dataBytes, speed);
        // The values are unsigned, so the smaller is taken from the larger to keep the difference
        // from wrapping.
        const std::uint64_t apart =
            expected > header.dataBytes ? expected - header.dataBytes : header.dataBytes - expected;
        // For 13,000,000 decoded bytes and a row of +30, 10,000,000 are expected. A copy of
        // 10,150,000 is 150,000 apart and passes, as 15,000,000 <= 20,000,000; one of 10,250,000
        // fails this row with 25,000,000.
        if (apart * 100 <= expected * kLengthTolerancePercent) {
            return true;
        }
    }
    return false;
}

std::optional<FolderId> FolderIdOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return FolderId{st.st_dev, st.st_ino};
}

int OpenSameFolder(const std::string& folder, const FolderId& expected, std::string* error) {
    std::string path = folder;
    // A path of only "/" keeps its slash, as the root would otherwise become an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::optional<std::string> target = ResolveTrustedPath(path, error);
    if (!target) {
        return -1;
    }
    // O_NOFOLLOW: a link laid at the resolved name since is not followed.
    const int fd = ::open(target->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? "“" + FileNameOf(path) + "”已被换成符号链接"
                                : "无法打开文件夹：" + SystemErrorText(errno);
        return -1;
    }
    struct stat st {};
    // Identity is read from the descriptor, not the path, so it holds for the folder really
    // opened.
    if (::fstat(fd, &st) != 0 || FolderId{st.st_dev, st.st_ino} != expected) {
        ::close(fd);
        *error = "这已不是载入课程时的那个文件夹";
        return -1;
    }
    return fd;
}

bool IsOurSpeedCopyAt(const std::string& convertedWav, const std::string& decodedWav) {
    std::string unread;
    const int converted = OpenTrustedInput(convertedWav, &unread);
    if (converted < 0) {
        return false;
    }
    // May be -1: a marked speed copy is recognised without its decoded copy.
    const int decoded = OpenTrustedInput(decodedWav, &unread);
    const bool ours = IsOurSpeedCopy(converted, decoded);
    ::close(converted);
    if (decoded >= 0) {
        ::close(decoded);
    }
    return ours;
}

std::vector<std::string> ConvertedCopiesIn(int folder) {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so a duplicate spares the caller's. Both share
    // one read offset, hence the rewind: without it a second listing would start where the last
    // one ended.
    const int listing = ::dup(folder);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        // A failed fdopendir has not taken over the duplicate, which must be closed here.
        if (listing >= 0) {
            ::close(listing);
        }
        return {};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    // A set, so that a copy derived from two lessons is listed once.
    std::set<std::string> copies;
    for (const std::string& name : names) {
        if (DecoderFor(name) == nullptr) {
            continue;
        }
        // The bare name goes in, so the derived names can be opened relative to `folder`.
        const TrackPaths paths = DeriveTrackPaths(name);
        const int decoded = OpenRegularFileAt(folder, paths.decodedWav);
        const int converted = OpenRegularFileAt(folder, paths.convertedWav);
        if (decoded >= 0 && IsOurDecodedCopy(decoded)) {
            copies.insert(paths.decodedWav);
        }
        if (converted >= 0 && IsOurSpeedCopy(converted, decoded)) {
            copies.insert(paths.convertedWav);
        }
        for (const int fd : {decoded, converted}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    std::vector<std::string> sorted(copies.begin(), copies.end());
    // The set is in byte order, which puts "10" before "2"; the list is sorted again for people.
    std::sort(sorted.begin(), sorted.end(), NaturalLess);
    return sorted;
}

bool RemoveConvertedCopy(int folder, const std::string& name, std::string* error) {
    struct stat st {};
    // The name itself is examined, so a link to a regular file is refused below rather than taken
    // for a copy.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone already: nothing is left to remove.
        if (errno == ENOENT) {
            return true;
        }
        *error = SystemErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "已不是普通文件";
        return false;
    }
    // With flags 0 this removes no directory, and a link would go itself, not its target.
    if (::unlinkat(folder, name.c_str(), 0) != 0) {
        *error = SystemErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace vorlan
