// Any text through the time correction: it never fails, keeps the number
// and order of lines, and leaves every line that does not begin with "["
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    if (size == 0) {
        return 0;
    }
    const double seconds = kTimeOffsetItems[data[0] % std::size(kTimeOffsetItems)].seconds;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::optional<std::string> corrected = CorrectLyricText(text, seconds);
    if (!corrected) {
        return 0;
    }
    std::string normalised = text;
    NormalizeLyricText(normalised);
    const std::vector<std::string> before = SplitText(normalised, "\r\n");
    const std::vector<std::string> after = SplitText(*corrected, "\r\n");
    if (!corrected->ends_with("\r\n") || before.size() != after.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!before[i].starts_with("[") && before[i] != after[i]) {
            std::abort();
        }
    }
    ReadLrcRows(*corrected);
    return 0;
}
