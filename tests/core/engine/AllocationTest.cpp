// A tick on which nothing happens allocates nothing and marks nothing for
// the window, in every mode. This program counts every allocation made
// through operator new.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/stage/StateFields.h"

// Every form of operator new and delete is replaced, so that no pair ever
// mixes this program's functions with the library's.
namespace {
// Only ever grows: a delete takes nothing off, so a block allocated and freed within one tick
// still shows. The constant initial value is in place before any dynamic initialization, so
// allocations made ahead of main are counted too.
std::atomic<long> allocationCount{0};

// Reports failure as null instead of throwing, so the throwing and the nothrow forms can share it;
// the throwing ones pass the result through OrThrow.
void* Allocate(std::size_t size) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which OrThrow would take for exhausted memory, while operator new
    // must give a non-null pointer for size 0.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
    // alignment 16 give 35 / 16 * 16 = 32.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* OrThrow(void* memory) {
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
}  // namespace

void* operator new(std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
// free takes blocks from malloc and aligned_alloc alike and ignores null, so every form of delete
// can come down to this one call, with size and alignment unused.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace vorlan::test {
namespace {

// EngineFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class QuietTickTest : public EngineFixture,
                      public ::testing::WithParamInterface<std::tuple<RepeatMode, const char*>> {};

TEST_P(QuietTickTest, AllocatesNothing) {
    const auto& [mode, count] = GetParam();
    Load(kThreeLines, 3500, count, std::string(mode.name));
    // Two ticks in the middle of the first line settle the counter and the
    // volume; the third changes nothing.
    for (int k = 0; k < 2; ++k) {
        media.Advance(200);
        player.PlaybackTick();
    }
    media.ClearEvents();
    // Empties the changes gathered while settling, so that the check below sees those of the third
    // tick alone.
    player.TakeChanges();
    media.Advance(1);

    // The two readings enclose nothing but the tick, since the count is program-wide and would
    // include allocations by the test itself.
    const long before = allocationCount.load();
    player.PlaybackTick();
    const long allocations = allocationCount.load() - before;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(player.TakeChanges(), 0u);
    // 200 + 200 + 1 ms, short of the line's end at 1000. This shows that the measured tick did
    // read the new position, so the zeros above don't come from a tick that was skipped.
    EXPECT_EQ(State().positionText, "401");
}

INSTANTIATE_TEST_SUITE_P(Engine, QuietTickTest,
                         ::testing::Combine(::testing::ValuesIn(kRepeatModes),
                                            ::testing::Values("1", "3")),
                         [](const auto& info) { return "Mode" + std::to_string(info.index); });

}  // namespace
}  // namespace vorlan::test
