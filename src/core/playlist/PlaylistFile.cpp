#include "core/playlist/PlaylistFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

// The separator and the header as the bytes a GB18030 file holds.
const std::string& Gb18030Separator() {
    static const std::string separator = Utf8ToGb18030(kLyricSeparator);
    return separator;
}
const std::string& Gb18030Header() {
    static const std::string header = Utf8ToGb18030(kPlaylistHeader);
    return header;
}

// The file's text. A file that starts with the header as the player writes
// it is the player's own, GB18030 whatever its bytes look like; others are
// read by the rule for the learner's text files.
DecodedText DecodePlaylist(std::string_view bytes) {
    if (!bytes.starts_with(Gb18030Header())) {
        return DecodeTextFile(bytes);
    }
    DecodedText decoded;
    decoded.form = TextForm{TextEncoding::Gb18030, false, LineBreakStyle::CrLf};
    decoded.text = DecodeTextAs(bytes, decoded.form);
    decoded.form.lineBreaks = NormalizeLineBreaks(decoded.text);
    return decoded;
}

// The path and field of one entry line; nothing for the lines the program
// never writes: no separator, an empty path or an empty field (which would
// be written as a line with nothing after the separator, and lost).
std::optional<PlaylistEntry> EntryOfLine(std::string_view line, std::string_view separator) {
    std::vector<std::string> parts = SplitText(line, separator);
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) {
        return std::nullopt;
    }
    return PlaylistEntry{std::move(parts[0]), std::move(parts[1])};
}

// `bytes` with every line break (CR LF, LF or a lone CR) made CR LF, as the
// decoder does with the text.
std::string WithCrLfBreaks(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            out += "\r\n";
        } else {
            out += bytes[i];
        }
    }
    return out;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool CanStorePath(std::string_view path) {
    return CanStoreField(path);
}

bool CanStoreField(std::string_view text) {
    // What the file will hold: a carried byte is written as itself, so only
    // the written bytes tell whether a separator appears.
    const std::string stored = Utf8ToGb18030(text);
    return stored.find_first_of("\r\n") == std::string::npos &&
           !Contains(stored, Gb18030Separator());
}

std::string FormatPlaylistText(const Playlist& playlist) {
    std::string text(kPlaylistHeader);
    for (int n = 1; n <= playlist.Count(); ++n) {
        text += "\r\n";
        text += playlist.Path(n);
        text += kLyricSeparator;
        text += playlist.Lyric(n);
    }
    return text;
}

std::optional<std::vector<PlaylistEntry>> ParsePlaylistText(std::string_view text) {
    const std::vector<std::string> lines = SplitText(text, "\r\n");
    if (lines.empty() || lines.front() != kPlaylistHeader) {
        return std::nullopt;
    }
    std::vector<PlaylistEntry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (std::optional<PlaylistEntry> entry = EntryOfLine(lines[i], kLyricSeparator)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::optional<std::vector<StoredPlaylistEntry>> ParsePlaylistBytes(std::string_view bytes) {
    const DecodedText decoded = DecodePlaylist(bytes);
    const std::vector<std::string> lines = SplitText(decoded.text, "\r\n");
    if (lines.empty() || lines.front() != kPlaylistHeader) {
        return std::nullopt;
    }
    // The lines' own bytes, for the paths stored as bytes. Only an 8-bit
    // encoding keeps a line's bytes apart from its neighbours', and only when
    // the decoder kept every line break do the raw lines pair with the text's.
    std::vector<std::string> rawLines;
    std::string_view rawSeparator;
    if (decoded.form.encoding == TextEncoding::Gb18030 ||
        decoded.form.encoding == TextEncoding::Utf8) {
        const std::string_view body = decoded.form.byteOrderMark ? bytes.substr(3) : bytes;
        rawLines = SplitText(WithCrLfBreaks(body), "\r\n");
        rawSeparator =
            decoded.form.encoding == TextEncoding::Gb18030 ? Gb18030Separator() : kLyricSeparator;
        if (rawLines.size() != lines.size()) {
            rawLines.clear();
        }
    }
    std::vector<StoredPlaylistEntry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::optional<PlaylistEntry> entry = EntryOfLine(lines[i], kLyricSeparator);
        if (!entry) {
            continue;
        }
        StoredPlaylistEntry stored{std::move(*entry), {}};
        if (!rawLines.empty()) {
            std::optional<PlaylistEntry> raw = EntryOfLine(rawLines[i], rawSeparator);
            if (raw && raw->path != stored.entry.path) {
                stored.pathBytes = std::move(raw->path);
            }
        }
        entries.push_back(std::move(stored));
    }
    return entries;
}

bool WritePlaylistFile(const std::string& path, const Playlist& playlist, std::string* error) {
    return WriteFileAtomic(path, Utf8ToGb18030(FormatPlaylistText(playlist)), error);
}

PlaylistFileRead ReadPlaylistFile(const std::string& path) {
    PlaylistFileRead result;
    FileReadResult file = ReadRegularFile(path, kMaxPlaylistBytes);
    if (file.missing || (file.bytes && file.bytes->empty())) {
        return result;
    }
    if (!file.bytes) {
        result.status = PlaylistFileRead::Status::NotAPlaylist;
        result.reason = std::move(file.error);
        return result;
    }
    std::optional<std::vector<StoredPlaylistEntry>> stored = ParsePlaylistBytes(*file.bytes);
    if (!stored) {
        result.status = PlaylistFileRead::Status::NotAPlaylist;
        result.reason = "第一行不是“" + std::string(kPlaylistHeader) + "”";
        return result;
    }
    result.status = PlaylistFileRead::Status::Read;
    result.entries.reserve(stored->size());
    for (StoredPlaylistEntry& line : *stored) {
        if (!line.pathBytes.empty() && !Exists(line.entry.path) && Exists(line.pathBytes)) {
            line.entry.path = std::move(line.pathBytes);
        }
        // A field of damaged bytes that would be written as a separator is
        // dropped for the default, so that the next save keeps the entry.
        if (!CanStoreField(line.entry.lyric)) {
            line.entry.lyric = " ";
        }
        result.entries.push_back(std::move(line.entry));
    }
    return result;
}

std::optional<std::string> MoveAside(const std::string& path, std::string* error) {
    // Enough names for any folder a learner keeps; past them something is
    // wrong, and nothing is moved.
    constexpr int kMaxBackups = 1000;
    for (int n = 1; n <= kMaxBackups; ++n) {
        const std::string to = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return to;
        }
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system that cannot rename without replacing: look first.
            struct stat st {};
            if (::lstat(to.c_str(), &st) == 0) {
                continue;
            }
            if (::rename(path.c_str(), to.c_str()) == 0) {
                return to;
            }
            err = errno;
        }
        if (err != EEXIST) {
            if (error != nullptr) {
                *error = SystemErrorText(err);
            }
            return std::nullopt;
        }
    }
    if (error != nullptr) {
        *error = "备份文件名已全部占用";
    }
    return std::nullopt;
}

}  // namespace vorlan
