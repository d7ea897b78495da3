// Any bytes as a conversion program's output: the progress read from it is
// -1 or a percentage from 0 to 100, and a percentage printed after it on a
// line of its own is the one that counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/speed/ToolProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const int percent = ToolPercent(output);
    if (percent < -1 || percent > 100) {
        std::abort();
    }
    const int last = size == 0 ? 0 : data[size - 1] % 101;
    if (ToolPercent(std::string(output) + "\r" + std::to_string(last) + "%") != last) {
        std::abort();
    }
    return 0;
}
