// The volume arithmetic: a slider percentage to a channel level and to the
// packed two-channel device value.
#pragma once

#include <cstdint>

namespace vorlan {

// Level of one channel for a percentage 0..100: (257 - k) * 255 with
// k = trunc((100 - p) / 100 * 256). 100 gives 65535, 0 gives 255 (faint, not
// silent: silence comes only from muting).
std::uint32_t ChannelLevel(int percent);

// The device value for two percentages: left level + right level * 65536.
// 100 and 100 give 4294967295.
std::uint32_t DeviceVolumeValue(int leftPercent, int rightPercent);

// The share of full scale (0..1) of the louder channel of a device value, the
// form in which a software mixer takes it.
double DeviceVolumeShare(std::uint32_t deviceValue);

}  // namespace vorlan
