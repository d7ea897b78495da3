/*
 * Works out how long an MP3 really plays, in milliseconds, from the frame count and the encoder's
 * delay and padding stored in its first Layer III frame. A leading ID3 tag is skipped first, then
 * the audio bytes are scanned for that frame. The same parsing serves a file start already in
 * memory and a path, for which only the tag header and one bounded block of audio are read. Every
 * path that lacks a needed field gives -1 rather than an estimate.
 */
#include "core/media/Mp3Length.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlan {

namespace {

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool StartsWith(const unsigned char* at, const char* text) {
    return std::memcmp(at, text, std::strlen(text)) == 0;
}

// Reads up to `size` bytes at `offset`; the count read, -1 on an error.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n =
            ::pread(fd, buffer + used, size - used, offset + static_cast<off_t>(used));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // The end of the file gives a short count, not an error, so callers must compare or use
        // the count.
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(used);
}

}  // namespace

// Reads two bytes, so the caller must have at least that many at `head`.
bool StartsMpegAudioFrame(const unsigned char* head) {
    const int version = (head[1] >> 3) & 3;  // 1 is reserved
    const int layer = (head[1] >> 1) & 3;    // 0 is reserved
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && version != 1 && layer != 0;
}

std::uint64_t Mp3AudioOffset(std::string_view firstBytes) {
    if (firstBytes.size() < 10 || !firstBytes.starts_with("ID3")) {
        return 0;
    }
    const auto* id3 = reinterpret_cast<const unsigned char*>(firstBytes.data());
    // The size holds seven bits per byte: 0, 0, 2, 1 gives 2 * 128 + 1 = 257, so without a footer
    // the audio starts at 267. The result can lie beyond the bytes given or the file's end;
    // callers check it.
    const std::uint64_t tagSize = std::uint64_t{id3[6] & 0x7Fu} << 21 |
                                  std::uint64_t{id3[7] & 0x7Fu} << 14 |
                                  std::uint64_t{id3[8] & 0x7Fu} << 7 | (id3[9] & 0x7Fu);
    return 10 + tagSize + ((id3[5] & 0x10) != 0 ? 10 : 0);
}

std::int64_t Mp3PlayedLengthMs(std::string_view audio) {
    const auto* head = reinterpret_cast<const unsigned char*>(audio.data());
    const std::size_t got = audio.size() < kMp3HeadBytes ? audio.size() : kMp3HeadBytes;
    for (std::size_t at = 0; at + 4 <= got; ++at) {
        const unsigned char* frame = head + at;
        if (!StartsMpegAudioFrame(frame)) {
            continue;
        }
        const int version = (frame[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (frame[1] >> 1) & 3;    // 1: Layer III
        const int rateIndex = (frame[2] >> 2) & 3;
        // Rate index 3 must be turned away here, as it would read past the three rates below.
        if (layer != 1 || rateIndex == 3) {
            continue;
        }
        static constexpr int kMpeg1Rates[] = {44100, 48000, 32000};
        // MPEG-2 halves the rate and MPEG-2.5 quarters it: index 0 gives 44100, 22050 or 11025.
        const int sampleRate = kMpeg1Rates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        const bool mono = ((frame[3] >> 6) & 3) == 3;
        const std::size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const std::int64_t samplesPerFrame = version == 3 ? 1152 : 576;

        std::size_t tag = at + 4 + sideInfo;
        // The first Layer III header found decides; later frames are not tried. The size test
        // comes first to keep the comparisons inside the buffer.
        if (tag + 8 > got || (!StartsWith(head + tag, "Xing") && !StartsWith(head + tag, "Info"))) {
            return -1;
        }
        const std::uint32_t flags = BigEndian(head + tag + 4);
        if ((flags & 1) == 0 || tag + 12 > got) {
            return -1;
        }
        const std::int64_t frames = BigEndian(head + tag + 8);
        // Optional fields shift the extension: with all four flags set it starts 120 bytes after
        // the tag.
        tag += 8 + 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        // The encoder's extension: 9 bytes of encoder name, then at byte 21
        // the delay and the padding, 12 bits each.
        if (tag + 24 > got || (!StartsWith(head + tag, "LAME") && !StartsWith(head + tag, "Lav") &&
                               !StartsWith(head + tag, "L3."))) {
            return -1;
        }
        // Bytes 0x24 0x04 0x50 give a delay of 576 and a padding of 1104.
        const unsigned char* gaps = head + tag + 21;
        const std::int64_t delay = (gaps[0] << 4) | (gaps[1] >> 4);
        const std::int64_t padding = ((gaps[1] & 0x0F) << 8) | gaps[2];
        const std::int64_t samples = frames * samplesPerFrame - delay - padding;
        // 100 frames of 1152 samples less 576 and 1104 leave 113520, which at 44100 Hz is 2574 ms,
        // truncated.
        return samples > 0 ? samples * 1000 / sampleRate : -1;
    }
    return -1;
}

std::int64_t Mp3PlayedLengthMsOfFileStart(std::string_view fileStart) {
    const std::uint64_t offset = Mp3AudioOffset(fileStart);
    // Also keeps `substr` from throwing when the tag is longer than the bytes at hand.
    if (offset >= fileStart.size()) {
        return -1;
    }
    return Mp3PlayedLengthMs(fileStart.substr(static_cast<std::size_t>(offset)));
}

std::int64_t ReadMp3PlayedLengthMs(const std::string& path) {
    // O_NONBLOCK: a FIFO at the path must not hold the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    std::int64_t length = -1;
    struct stat st {};
    char first[10];
    char audio[kMp3HeadBytes];
    // The type is checked on the open descriptor, so it holds for the very file read; one under 10
    // bytes gives -1.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ReadAt(fd, first, sizeof first, 0) == static_cast<ssize_t>(sizeof first)) {
        const std::uint64_t offset = Mp3AudioOffset({first, sizeof first});
        if (offset < static_cast<std::uint64_t>(st.st_size)) {
            const ssize_t got = ReadAt(fd, audio, sizeof audio, static_cast<off_t>(offset));
            if (got > 0) {
                length = Mp3PlayedLengthMs({audio, static_cast<std::size_t>(got)});
            }
        }
    }
    ::close(fd);
    return length;
}

}  // namespace vorlan
