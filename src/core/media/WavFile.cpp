#include "core/media/WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlan {

namespace {

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

constexpr std::uint32_t kPcm = 1;
constexpr std::uint32_t kFloat = 3;
constexpr std::uint32_t kExtensible = 0xFFFE;

// Whether a "fmt " chunk's first 16 bytes describe samples that can be
// played; fills in the header's format fields either way.
bool ReadFormat(std::string_view format, WavHeader& header) {
    const std::uint32_t tag = LittleEndian(format, 0, 2);
    header.channels = static_cast<int>(LittleEndian(format, 2, 2));
    const std::uint32_t rate = LittleEndian(format, 4, 4);
    header.blockAlign = static_cast<int>(LittleEndian(format, 12, 2));
    header.bitsPerSample = static_cast<int>(LittleEndian(format, 14, 2));
    if (rate > 1'000'000) {
        return false;
    }
    header.sampleRate = static_cast<int>(rate);
    const int bits = header.bitsPerSample;
    return (tag == kPcm || tag == kFloat || tag == kExtensible) && header.channels >= 1 &&
           header.channels <= 64 && header.sampleRate > 0 && bits > 0 && bits <= 64 &&
           bits % 8 == 0 && header.blockAlign == header.channels * bits / 8;
}

}  // namespace

std::int64_t WavHeader::LengthMs() const {
    if (kind != WavKind::Playable) {
        return 0;
    }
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
            header.dataOffset = body;
            header.dataBytes = size;
            if (formatPlayable && size >= static_cast<std::uint64_t>(header.blockAlign) &&
                body + size <= fileSize) {
                header.kind = WavKind::Playable;
            }
            return header;
        }
        at = body + size + (size & 1);
    }
    return header;
}

WavHeader ReadWavHeaderOf(int fd) {
    struct stat st {};
    std::string head;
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
        head.resize(used);
    }
    return ParseWavHeader(head, static_cast<std::uint64_t>(st.st_size));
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
