// Every mode and count over a whole track: which lines are heard how often,
// and muted or not. A line counts as played once each time the media runs
// through the middle of it; the muting and the current row are read at that
// moment.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

struct HeardCase {
    const char* mode;
    const char* count;
    // One character per time a line is heard, "0" with sound, "1" muted:
    // for the odd lines (1 and 3) and the even lines (2 and 4).
    const char* oddLines;
    const char* evenLines;
};

class ModeMatrixTest : public ::testing::TestWithParam<HeardCase> {};

TEST_P(ModeMatrixTest, HearsEachLineAsTheModeSays) {
    const HeardCase& heard = GetParam();
    TempDir dir;
    Simulator simulator(SimulationOf(
        dir, kFourLines,
        {"--length-ms", "4500", "--tick-ms", "10", "--mode", heard.mode, "--count", heard.count}));
    ASSERT_TRUE(simulator.IsReady()) << simulator.Error();
    simulator.Start();

    std::vector<std::string> heardByLine(4);
    bool stopped = false;
    std::int64_t before = simulator.Media().PositionMs();
    for (int k = 0; k < 20000 && !stopped; ++k) {
        const SimulationLine line = simulator.Tick();
        stopped = line.stop;
        const std::int64_t after = line.play ? before : line.positionMs;
        for (int lineIndex = 0; lineIndex < 4; ++lineIndex) {
            const std::int64_t middle = lineIndex * 1000 + 500;
            if (before < middle && after >= middle) {
                heardByLine[lineIndex] += line.muted ? '1' : '0';
                EXPECT_EQ(line.row, lineIndex) << "tick " << line.label;
            }
        }
        before = line.positionMs;
    }
    EXPECT_TRUE(stopped) << "the end of the track was not detected";
    EXPECT_EQ(heardByLine[0], heard.oddLines);
    EXPECT_EQ(heardByLine[2], heard.oddLines);
    EXPECT_EQ(heardByLine[1], heard.evenLines);
    EXPECT_EQ(heardByLine[3], heard.evenLines);
}

const HeardCase kHeardCases[] = {
    {"默认", "1", "0", "0"},
    {"默认", "2", "00", "00"},
    {"默认", "3", "000", "000"},
    {"静音跟读(全部)", "1", "0", "0"},
    {"静音跟读(全部)", "2", "01", "01"},
    {"静音跟读(全部)", "3", "011", "011"},
    {"静音跟读(奇数行)", "1", "0", "0"},
    {"静音跟读(奇数行)", "2", "01", "0"},
    {"静音跟读(奇数行)", "3", "011", "0"},
    {"静音跟读(偶数行)", "1", "0", "0"},
    {"静音跟读(偶数行)", "2", "0", "01"},
    {"静音跟读(偶数行)", "3", "0", "011"},
    {"静音(奇数行)1", "1", "1", "0"},
    {"静音(奇数行)1", "2", "11", "0"},
    {"静音(奇数行)1", "3", "111", "0"},
    {"静音(偶数行)1", "1", "0", "1"},
    {"静音(偶数行)1", "2", "0", "11"},
    {"静音(偶数行)1", "3", "0", "111"},
    {"静音(奇数行)2", "1", "1", "0"},
    {"静音(奇数行)2", "2", "11", "00"},
    {"静音(奇数行)2", "3", "111", "000"},
    {"静音(偶数行)2", "1", "0", "1"},
    {"静音(偶数行)2", "2", "00", "11"},
    {"静音(偶数行)2", "3", "000", "111"},
    {"中文读一次(奇数行)", "1", "0", "0"},
    {"中文读一次(奇数行)", "2", "0", "00"},
    {"中文读一次(奇数行)", "4", "0", "0000"},
    {"中文读一次(偶数行)", "1", "0", "0"},
    {"中文读一次(偶数行)", "2", "00", "0"},
    {"中文读一次(偶数行)", "4", "0000", "0"},
};

INSTANTIATE_TEST_SUITE_P(Engine, ModeMatrixTest, ::testing::ValuesIn(kHeardCases),
                         [](const ::testing::TestParamInfo<HeardCase>& info) {
                             return "Mode" + std::to_string(info.index);
                         });

// The read-once modes leave the volume to the learner: no tick of a whole
// track sets or mutes it.
TEST(ReadOnceModes, NeverTouchTheVolume) {
    for (const char* mode : {"中文读一次(奇数行)", "中文读一次(偶数行)"}) {
        TempDir dir;
        Simulator simulator(SimulationOf(
            dir, kFourLines,
            {"--length-ms", "4500", "--tick-ms", "10", "--mode", mode, "--count", "4"}));
        simulator.Start();
        bool stopped = false;
        while (!stopped && simulator.TickCount() < 20000) {
            stopped = simulator.Tick().stop;
        }
        int volumeCalls = 0;
        for (const Simulator::MediaCall& call : simulator.MediaCalls()) {
            volumeCalls += call.tick > 0 && (call.call == VirtualMediaPlayer::Call::SetWaveVolume ||
                                             call.call == VirtualMediaPlayer::Call::Mute);
        }
        EXPECT_TRUE(stopped) << mode;
        EXPECT_EQ(volumeCalls, 0) << mode;
    }
}

}  // namespace
}  // namespace vorlan::test
