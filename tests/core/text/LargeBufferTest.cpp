#include "core/text/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Room is given as reserve gives it, for buffers below, at and well above the
// size where huge pages are asked for, and what the buffer holds stays.
TEST(LargeBufferTest, ReservesRoomAndKeepsWhatTheBufferHolds) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, 4 * kMiB - 1, 4 * kMiB, 9 * kMiB + 7}) {
        SCOPED_TRACE(count);
        std::string text = "abc";
        ReserveLarge(text, count);
        EXPECT_GE(text.capacity(), count);
        EXPECT_EQ(text, "abc");

        std::vector<std::uint64_t> numbers = {1, 2, 3};
        ReserveLarge(numbers, count / sizeof(std::uint64_t));
        EXPECT_GE(numbers.capacity(), count / sizeof(std::uint64_t));
        EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3}));
    }
}

// The hint leaves written memory as it was, whether or not the system takes it.
TEST(LargeBufferTest, AdviceLeavesTheContentsAsTheyAre) {
    std::string text;
    for (std::size_t i = 0; i < (std::size_t{6} << 20); ++i) {
        text += static_cast<char>('a' + i % 23);
    }
    const std::string before = text;
    AdviseHugePages(text.data(), text.size());
    AdviseHugePages(text.data() + 1, 100);
    EXPECT_EQ(text, before);
}

}  // namespace
}  // namespace vorlan
