/*
 * Reads the RIFF chunks at the start of a WAV file into a WavHeader, judges from the bytes who
 * made the file, and writes the program's mark and whole mono recordings. A path goes through
 * ReadWavHeader to ReadWavHeaderOf, which fetches the leading bytes for ParseWavHeader; the header
 * it gives is what ReadWavOrigin needs before it looks at the file's tail. MarkChunk builds the
 * mark both for appending and for recognising it, so the two agree byte for byte. File access is
 * by pread and pwrite at explicit positions, so the descriptor's own offset does not matter.
 */
#include "core/media/WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlan {

namespace {

// Goes from the last byte, the most significant, down to the first: 44 AC 00 00 gives 0xAC44, a
// rate of 44100. The caller must see to it that `at` + `size` lies within `bytes` and that `size`
// is at most 4.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Without the cast a byte of 0x80 or more could be sign-extended and overwrite the higher
        // bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

constexpr std::uint32_t kPcm = 1;
constexpr std::uint32_t kFloat = 3;
// An extensible format names its real sample type in an extension beyond the 16 bytes looked at
// here, so the tag alone is accepted.
constexpr std::uint32_t kExtensible = 0xFFFE;

// Whether a "fmt " chunk's first 16 bytes describe samples that can be
// played; fills in the header's format fields either way.
bool ReadFormat(std::string_view format, WavHeader& header) {
    const std::uint32_t tag = LittleEndian(format, 0, 2);
    header.channels = static_cast<int>(LittleEndian(format, 2, 2));
    const std::uint32_t rate = LittleEndian(format, 4, 4);
    header.blockAlign = static_cast<int>(LittleEndian(format, 12, 2));
    header.bitsPerSample = static_cast<int>(LittleEndian(format, 14, 2));
    // Tested before the cast, since a 32-bit rate need not fit an int; sampleRate then stays 0.
    if (rate > 1'000'000) {
        return false;
    }
    header.sampleRate = static_cast<int>(rate);
    const int bits = header.bitsPerSample;
    // The block must match exactly: 2 channels of 16 bits need a blockAlign of 4. Passing also
    // means that blockAlign and sampleRate are above 0, which LengthMs relies on when it divides
    // by them.
    return (tag == kPcm || tag == kFloat || tag == kExtensible) && header.channels >= 1 &&
           header.channels <= 64 && header.sampleRate > 0 && bits > 0 && bits <= 64 &&
           bits % 8 == 0 && header.blockAlign == header.channels * bits / 8;
}

// The mark AddProgramMark appends: a "LIST" chunk of type "INFO" holding one
// "ISFT" (software) text.
constexpr std::string_view kMarkText("Vorlan speed copy\0", 18);

// Keeps the low 32 bits only, which is why AddProgramMark caps the RIFF size before it calls this.
std::string Le32(std::uint64_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// The LIST size counts "INFO", the ISFT header and the text: 4 + 8 + 18 = 30, so the whole chunk
// takes 38 bytes. The text is even with its closing NUL and needs no pad byte. Changing it would
// make ReadWavOrigin miss the mark in files that carry the present one.
std::string MarkChunk() {
    const std::uint32_t textBytes = static_cast<std::uint32_t>(kMarkText.size());
    return "LIST" + Le32(4 + 8 + textBytes) + "INFO" + "ISFT" + Le32(textBytes) +
           std::string(kMarkText);
}

// Fills `bytes` to the size the caller gave it, or fails; reaching the end of the file first
// counts as failure.
bool ReadAt(int fd, std::string& bytes, std::uint64_t at) {
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(at + used));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        used += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAt(int fd, std::string_view bytes, std::uint64_t at, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so ENOSPC is reported to keep the error from being
            // 0.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::int64_t WavHeader::LengthMs() const {
    if (kind != WavKind::Playable) {
        return 0;
    }
    // A partial frame at the end is dropped: 88202 bytes in blocks of 4 are 22050 frames, 500 ms
    // at 44100 Hz.
    const std::uint64_t frames = dataBytes / static_cast<std::uint64_t>(blockAlign);
    return static_cast<std::int64_t>(frames * 1000 / static_cast<std::uint64_t>(sampleRate));
}

WavHeader ParseWavHeader(std::string_view head, std::uint64_t fileSize) {
    WavHeader header;
    if (head.size() > kWavHeadBytes) {
        head = head.substr(0, kWavHeadBytes);
    }
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") {
        return header;
    }
    // From here on the file counts as a WAV, and each return before the data chunk is accepted
    // leaves it Broken.
    header.kind = WavKind::Broken;
    bool formatPlayable = false;
    bool formatSeen = false;
    // Chunks follow one another, each padded to an even size.
    for (std::uint64_t at = 12; at + 8 <= head.size();) {
        const std::string_view id = head.substr(static_cast<std::size_t>(at), 4);
        const std::uint64_t size = LittleEndian(head, static_cast<std::size_t>(at) + 4, 4);
        const std::uint64_t body = at + 8;
        if (id == "fmt ") {
            if (formatSeen || size < 16 || body + 16 > head.size()) {
                return header;
            }
            formatSeen = true;
            formatPlayable = ReadFormat(head.substr(static_cast<std::size_t>(body), 16), header);
        } else if (id == "data") {
            // Filled in even if the file turns out Broken. The first data chunk decides, so a "fmt
            // " after it is not seen.
            header.dataOffset = body;
            header.dataBytes = size;
            if (formatPlayable && size >= static_cast<std::uint64_t>(header.blockAlign) &&
                body + size <= fileSize) {
                header.kind = WavKind::Playable;
            }
            return header;
        }
        // An odd chunk is followed by a pad byte its size leaves out: 5 bytes at 12 put the next
        // chunk at 26. The sum is 64-bit, so a huge size runs past `head` and ends the loop
        // instead of wrapping.
        at = body + size + (size & 1);
    }
    return header;
}

WavHeader ReadWavHeaderOf(int fd) {
    struct stat st {};
    std::string head;
    // For anything but a regular file `head` stays empty, which ParseWavHeader reports as NotWav.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(kWavHeadBytes);
        std::size_t used = 0;
        while (used < head.size()) {
            const ssize_t n =
                ::pread(fd, head.data() + used, head.size() - used, static_cast<off_t>(used));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        // Cut to what was read, or the zero filling would be parsed as the file's content.
        head.resize(used);
    }
    return ParseWavHeader(head, static_cast<std::uint64_t>(st.st_size));
}

WavOrigin ReadWavOrigin(int fd, const WavHeader& header) {
    struct stat st {};
    if (header.kind != WavKind::Playable || ::fstat(fd, &st) != 0) {
        return WavOrigin::Other;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t dataEnd = header.dataOffset + header.dataBytes + (header.dataBytes & 1);
    std::string riffSize(4, '\0');
    // AddProgramMark updates this size last, so a copy whose marking failed midway does not pass
    // as Marked.
    if (!ReadAt(fd, riffSize, 4) || LittleEndian(riffSize, 0, 4) != size - 8) {
        return WavOrigin::Other;
    }
    const std::string mark = MarkChunk();
    std::string tail(mark.size(), '\0');
    // The mark must lie wholly behind the audio and its pad byte; samples that happen to equal it
    // do not count.
    if (size >= dataEnd + mark.size() && ReadAt(fd, tail, size - mark.size()) && tail == mark) {
        return WavOrigin::Marked;
    }
    // The tools' own layout: "fmt " of 16 bytes right after "WAVE", PCM, then
    // "data" (LAME) or "fact" of 4 bytes and "data" (SoundStretch), the data
    // reaching the file's end exactly.
    std::string head(44, '\0');
    if (!ReadAt(fd, head, 0) || head.compare(12, 4, "fmt ") != 0 ||
        LittleEndian(head, 16, 4) != 16 || LittleEndian(head, 20, 2) != kPcm ||
        header.dataOffset + header.dataBytes != size) {
        return WavOrigin::Other;
    }
    // The "fmt " chunk ends at 12 + 8 + 16 = 36. A data header there puts the audio at 44; a
    // "fact" chunk of 8 + 4 bytes in between moves it to 56.
    const bool lame = header.dataOffset == 44;
    const bool soundStretch = header.dataOffset == 56 && head.compare(36, 4, "fact") == 0 &&
                              LittleEndian(head, 40, 4) == 4;
    return lame || soundStretch ? WavOrigin::ToolLayout : WavOrigin::Other;
}

int AddProgramMark(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return errno;
    }
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::string chunk = MarkChunk();
    if (size & 1) {
        chunk.insert(chunk.begin(), '\0');
    }
    int error = 0;
    // The chunk goes in before the RIFF size changes, so a failure here leaves the old size in the
    // header.
    if (!WriteAt(fd, chunk, size, error)) {
        return error;
    }
    size += chunk.size();
    // The field has 32 bits; a larger size is capped rather than wrapped.
    const std::uint64_t riff = size - 8 > 0xFFFFFFFFu ? 0xFFFFFFFFu : size - 8;
    WriteAt(fd, Le32(riff), 4, error);
    return error;
}

// The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. One second at 16000 Hz has
// 32000 data bytes, a RIFF size of 32036 and 32044 bytes in all. The literals holding NULs need
// their explicit length, or they would end at the first one.
std::string MonoPcmWavBytes(std::span<const std::int16_t> samples, int sampleRate) {
    const std::uint64_t dataBytes = samples.size() * 2;
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    // Format tag 1 (PCM) and one channel; two bytes a block, 16 bits a sample.
    std::string bytes = "RIFF" + Le32(36 + dataBytes) + "WAVE" + "fmt " + Le32(16) +
                        std::string("\x01\x00\x01\x00", 4) + Le32(rate) + Le32(rate * 2) +
                        std::string("\x02\x00\x10\x00", 4) + "data" + Le32(dataBytes);
    bytes.reserve(bytes.size() + dataBytes);
    for (const std::int16_t sample : samples) {
        // Made unsigned before it is split into bytes, low byte first: -2 is 0xFFFE and is written
        // FE FF.
        const auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

WavHeader ReadWavHeader(const std::string& path) {
    // O_NONBLOCK: a FIFO at the path must not hold the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    const WavHeader header = ReadWavHeaderOf(fd);
    ::close(fd);
    return header;
}

}  // namespace vorlan
