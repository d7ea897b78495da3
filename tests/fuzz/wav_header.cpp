// Any bytes as the start of a WAV file: the header reader never reads outside
// them (the sanitizer watches the fuzzer's exact-size buffer), and what it
// calls playable holds at least one block of audio within the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
    return 0;
}
