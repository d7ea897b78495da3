#include "core/media/Volume.h"

#include <algorithm>

#include "core/text/Text.h"

namespace vorlan {

namespace {
std::int64_t StepsDown(int percent) {
    return TruncateToInt((100.0 - percent) / 100.0 * 256.0);
}
}  // namespace

std::uint32_t ChannelLevel(int percent) {
    return static_cast<std::uint32_t>((257 - StepsDown(percent)) * 255);
}

std::uint32_t DeviceVolumeValue(int leftPercent, int rightPercent) {
    // Computed as the original arithmetic does: left level plus the right
    // part (257 - k) * 16711680, in double precision, truncated.
    const double left = static_cast<double>(ChannelLevel(leftPercent));
    const double right = static_cast<double>(257 - StepsDown(rightPercent)) * 16711680.0;
    return static_cast<std::uint32_t>(TruncateToInt(left + right));
}

double DeviceVolumeShare(std::uint32_t deviceValue) {
    const std::uint32_t left = deviceValue & 0xFFFF;
    const std::uint32_t right = deviceValue >> 16;
    return static_cast<double>(std::max(left, right)) / 65535.0;
}

}  // namespace vorlan
