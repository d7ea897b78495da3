// Any bytes as the start of a WAV file: the header reader never reads outside
// them (the sanitizer watches the fuzzer's exact-size buffer), and what it
// calls playable holds at least one block of audio within the file. As a
// whole file: any bytes have an origin, and a playable file given our mark
// is then ours, its header unchanged but for the RIFF size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "core/media/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::uint64_t fileSize : {std::uint64_t{size}, std::uint64_t{1} << 40}) {
        const WavHeader header = ParseWavHeader(bytes, fileSize);
        if (header.kind != WavKind::Playable) {
            if (header.LengthMs() != 0) {
                std::abort();
            }
            continue;
        }
        if (header.blockAlign <= 0 || header.sampleRate <= 0 || header.channels <= 0 ||
            header.dataBytes < static_cast<std::uint64_t>(header.blockAlign) ||
            header.dataOffset + header.dataBytes > fileSize || header.LengthMs() < 0) {
            std::abort();
        }
    }
    const int fd = ::memfd_create("wav", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    const WavHeader before = ReadWavHeaderOf(fd);
    ReadWavOrigin(fd, before);
    if (before.kind == WavKind::Playable) {
        if (AddProgramMark(fd) != 0) {
            std::abort();
        }
        const WavHeader after = ReadWavHeaderOf(fd);
        if (ReadWavOrigin(fd, after) != WavOrigin::Marked ||
            after.dataOffset != before.dataOffset || after.dataBytes != before.dataBytes) {
            std::abort();
        }
    }
    ::close(fd);
    return 0;
}
