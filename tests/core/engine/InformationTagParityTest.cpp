// The odd and even modes count the lesson's own lines: information tags at
// the head of a file give no rows, so its first timed line is line 1 (odd)
// and every mode plays it as it plays the same lesson without the tags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"
#include "core/engine/RepeatMode.h"

namespace vorlan::test {
namespace {

constexpr const char* kThreeTags = "[ti:Lesson]\r\n[ar:Teacher]\r\n[al:Course]\r\n";

TEST(InformationTagParityTest, FirstTimedLineIsLineOneInEveryMode) {
    for (const RepeatMode& mode : kRepeatModes) {
        for (const char* count : {"1", "2"}) {
            SCOPED_TRACE(std::string(mode.name) + " count " + count);
            const std::vector<std::string> args = {
                "--length-ms", "4500", "--tick-ms", "250",
                "--count",     count,  "--mode",    std::string(mode.name)};
            const std::vector<std::string> tagged =
                Simulate(kThreeTags + std::string(kFourLines), args);
            EXPECT_EQ(tagged, Simulate(kFourLines, args));
        }
    }
    // Line 1 is odd: the mode that silences odd lines starts silent.
    const std::vector<std::string> silentOdd =
        Simulate(kThreeTags + std::string(kFourLines),
                 {"--length-ms", "4500", "--tick-ms", "250", "--mode", "静音(奇数行)1"});
    ASSERT_FALSE(silentOdd.empty());
    EXPECT_EQ(silentOdd[0], "0 pos=0 row=0 counter=1 passed=0 muted=1");
}

}  // namespace
}  // namespace vorlan::test
