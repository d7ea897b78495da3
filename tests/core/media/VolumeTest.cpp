/*
 * Checks how slider percentages become channel levels, how two levels are packed into one 32-bit
 * device value, and how that value is turned back into a share of full volume.
 */
#include "core/media/Volume.h"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

TEST(VolumeTest, LevelsAndDeviceValuesFollowTheSliderArithmetic) {
    struct Case {
        int percent;
        std::uint32_t level;
    };
    // At 0 percent the level is still 255, so only a device value of 0 gives a share of 0.
    const Case cases[] = {
        {100, 65535}, {75, 49215}, {50, 32895}, {1, 1020}, {0, 255}, {99, 65025}, {2, 1785},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(ChannelLevel(c.percent), c.level);
        EXPECT_EQ(DeviceVolumeValue(c.percent, c.percent), c.level + c.level * 65536u);
        EXPECT_DOUBLE_EQ(DeviceVolumeShare(DeviceVolumeValue(c.percent, c.percent)),
                         c.level / 65535.0);
    }
    EXPECT_EQ(DeviceVolumeValue(100, 100), 4294967295u);
}

TEST(VolumeTest, ShareFollowsTheLouderChannel) {
    EXPECT_DOUBLE_EQ(DeviceVolumeShare(DeviceVolumeValue(100, 0)), 1.0);
    EXPECT_DOUBLE_EQ(DeviceVolumeShare(DeviceVolumeValue(0, 50)), 32895 / 65535.0);
    EXPECT_DOUBLE_EQ(DeviceVolumeShare(0), 0.0);
}

}  // namespace
}  // namespace vorlan
