// Any bytes as the start of an MP3 file: the header reader never reads
// outside them (the sanitizer watches the fuzzer's exact-size buffer) and
// gives either no length or a positive one within what a header can say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/media/Mp3Length.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // 2^32 frames of 1152 samples at the lowest rate, 8000 Hz.
    constexpr std::int64_t kLongest = (std::int64_t{1} << 32) * 1152 * 1000 / 8000;
    for (const std::int64_t ms : {Mp3PlayedLengthMs(bytes), Mp3PlayedLengthMsOfFileStart(bytes)}) {
        if (ms == 0 || ms < -1 || ms > kLongest) {
            std::abort();
        }
    }
    if (Mp3AudioOffset(bytes) > 10 + (std::uint64_t{1} << 28) + 10) {
        std::abort();
    }
    return 0;
}
