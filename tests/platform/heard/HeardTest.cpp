// What the learner hears, through a real sound server: the Player on libmpv's
// pulse output plays a five-line tone-coded lesson of exactly 8.000 s into a
// private PulseAudio server's null sink, whose monitor is recorded (the
// samples a speaker would get). The recording is cut into pieces by pitch,
// and each mode's passes are checked as heard: every pass meant to be heard
// is heard whole from its start, every pass meant to be silent is silent, in
// the right order, with at most a few ms of anything else at the edges.
//
// The server is started by the test itself; when it cannot start, the test
// fails (it is installed by scripts/setup) rather than passing unheard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <string>
#include <vector>

#include "support/CoreApplication.h"
#include "support/Figures.h"
#include "support/LessonThroughRig.h"
#include "support/PulseRig.h"
#include "support/ToneLesson.h"

namespace vorlan {
namespace {

using test::HeardPiece;

constexpr int kLineMs = 1600;
constexpr int kHeadMs = 200;
constexpr int kLines = 5;

// A piece of sound longer than this is a pass; shorter ones are what an edge
// let through.
constexpr double kPassMinMs = 100;
// Silence between two heard passes may exceed the muted passes it stands for
// by the gaps of the jumps within it.
constexpr double kGapSlackMs = 200;

struct HeardCase {
    const char* name;
    const char* mode;
    const char* count;
    // Per line, one letter per pass: 'h' heard, 'm' muted.
    std::vector<std::string> passes;
    // How much of a heard pass may be missing, at its start or its end.
    double passToleranceMs;
    // How much sound an edge may let through: a wrong line at a jump back,
    // or a line meant to be silent.
    double edgeToleranceMs;
    // The passes of a line follow one another with no gap: the player joins
    // them, the first line's too.
    bool joined = false;
};

// The pieces heard, one line each, for a failure's trace.
std::string Listing(const std::vector<HeardPiece>& pieces) {
    std::string listing;
    for (const HeardPiece& piece : pieces) {
        listing +=
            (piece.line < 0 ? std::string("silence") : "line " + std::to_string(piece.line + 1)) +
            " at " + std::to_string(static_cast<int>(piece.startMs)) + " for " +
            std::to_string(static_cast<int>(piece.lengthMs)) + " (head " +
            std::to_string(static_cast<int>(piece.headMs)) + ", dropouts " +
            std::to_string(static_cast<int>(piece.dropoutMs)) + ")\n";
    }
    return listing;
}

void CheckHeard(test::PulseRig& rig, const HeardCase& c) {
    const test::ToneLesson lesson(std::vector<int>(kLines, kLineMs), kHeadMs);
    const test::LessonHeard heard =
        test::PlayLessonThroughRig(rig, lesson, c.mode, c.count, std::chrono::seconds(60));
    ASSERT_TRUE(heard.ended) << "the engine never ended the track";
    ASSERT_FALSE(heard.playedSilently) << "libmpv did not reach the sound server";

    const std::vector<HeardPiece> pieces = test::HeardPieces(heard.recording, lesson);
    SCOPED_TRACE("heard:\n" + Listing(pieces));

    // The passes heard, in order, each followed by the muted passes (in ms)
    // that should come before the next heard one.
    std::vector<int> expectedLines;
    std::vector<double> mutedAfter;
    double mutedBeforeFirst = 0;
    for (int line = 0; line < kLines; ++line) {
        for (char pass : c.passes[static_cast<std::size_t>(line)]) {
            if (pass == 'h') {
                expectedLines.push_back(line);
                mutedAfter.push_back(0);
            } else if (mutedAfter.empty()) {
                mutedBeforeFirst += kLineMs;
            } else {
                mutedAfter.back() += kLineMs;
            }
        }
    }

    std::vector<int> heardLines;
    std::vector<std::size_t> passAt;  // index in `pieces` of each pass heard
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].line >= 0 && pieces[i].lengthMs > kPassMinMs) {
            heardLines.push_back(pieces[i].line);
            passAt.push_back(i);
        }
    }
    ASSERT_EQ(heardLines, expectedLines) << "the passes heard, by line (0-based)";

    for (std::size_t n = 0; n < passAt.size(); ++n) {
        const HeardPiece& pass = pieces[passAt[n]];
        SCOPED_TRACE("pass " + std::to_string(n + 1) + " (line " + std::to_string(pass.line + 1) +
                     ")");
        // Whole: from its first ms (the head tone is all there) to its end.
        EXPECT_TRUE(pass.startsWithHead);
        EXPECT_GE(pass.headMs, kHeadMs - c.passToleranceMs);
        EXPECT_GE(pass.lengthMs, kLineMs - c.passToleranceMs);
        EXPECT_LE(pass.lengthMs, kLineMs + c.passToleranceMs);

        // Up to the next pass heard (or the end of the recording): the
        // muted passes, silent apart from the edges.
        const std::size_t next = n + 1 < passAt.size() ? passAt[n + 1] : pieces.size();
        double silentMs = 0;
        for (std::size_t i = passAt[n] + 1; i < next; ++i) {
            if (pieces[i].line < 0) {
                silentMs += pieces[i].lengthMs;
            } else {
                EXPECT_LE(pieces[i].lengthMs, c.edgeToleranceMs)
                    << "line " << pieces[i].line + 1 << " heard at " << pieces[i].startMs;
            }
        }
        if (mutedAfter[n] > 0) {
            EXPECT_GE(silentMs, mutedAfter[n] - c.edgeToleranceMs);
            if (next < pieces.size()) {
                EXPECT_LE(silentMs, mutedAfter[n] + kGapSlackMs);
            }
        }
    }
    // Before the first heard pass: the recording's lead-in and any muted
    // passes, with no sound longer than an edge.
    ASSERT_FALSE(passAt.empty());
    double silentBefore = 0;
    for (std::size_t i = 0; i < passAt.front(); ++i) {
        if (pieces[i].line < 0) {
            silentBefore += pieces[i].lengthMs;
        } else {
            EXPECT_LE(pieces[i].lengthMs, c.edgeToleranceMs);
        }
    }
    EXPECT_GE(silentBefore, mutedBeforeFirst - c.edgeToleranceMs);

    // At every jump back, what came between the two passes of a line.
    std::vector<double> gaps;
    for (const test::HeardJumpBack& jump : test::HeardJumpsBack(pieces)) {
        EXPECT_LE(jump.wrongMs, c.edgeToleranceMs) << "jump back on line " << jump.line + 1;
        gaps.push_back(jump.silentMs);
    }
    if (c.joined) {
        // A seek leaves 10 to 20 ms of silence between the passes; a join
        // none, but where the output runs dry on a loaded machine.
        EXPECT_LE(test::Median(gaps), 5) << "passes not joined";
    }
}

// Tolerances: a boundary is placed to within half of a 5 ms window at each
// end, and the machine may be loaded (the tests run two at a time under
// sanitizers).
const HeardCase kCases[] = {
    // Every line three times, the last one included; no piece of the next
    // line at the jumps back.
    {"默认 3", "默认", "3", {"hhh", "hhh", "hhh", "hhh", "hhh"}, 10, 15, true},
    // The first pass heard, the second silent from its start to its end.
    {"静音跟读(全部) 2", "静音跟读(全部)", "2", {"hm", "hm", "hm", "hm", "hm"}, 20, 20},
    // Odd lines silent, even lines heard, twice each; the mute and the sound
    // change at the line's edge without a seek.
    {"静音(奇数行)2 2", "静音(奇数行)2", "2", {"mm", "hh", "mm", "hh", "mm"}, 20, 20},
};

// A shadowing lesson: a pause to speak after each heard pass, or a speed
// for each pass.
struct ShadowingCase {
    const char* name;
    const char* count;
    const char* speakPause;
    const char* speedSteps;
};

// The lesson played in "默认" with the case's choices: each line heard
// `count` times, pass k as long as the line at the k-th speed, each
// followed, with a pause to speak, by silence of the pass's length (the
// pause lasts the line's length in the media's time), all within 20 ms;
// nothing of another line heard in between.
//
// At a speed other than 1 the sound goes through libmpv's tempo filter,
// whose stamps wander within its search for the best overlap: a cut may
// then let up to 20 ms of the other line through. Before libmpv 0.37 that
// filter also drops the little it holds at the media's end, so the passes of
// the last line may be shorter by that much (10 to 15 ms of media).
void CheckShadowingHeard(test::PulseRig& rig, const ShadowingCase& c) {
    constexpr double kToleranceMs = 20;
    // What a 5 ms window at a cut may let through at speed 1.
    constexpr double kEdgeMs = 10;
    constexpr double kTempoEdgeMs = 20;
    constexpr double kTempoEndDropMs = 15;
    const test::ToneLesson lesson(std::vector<int>(kLines, kLineMs), kHeadMs);
    const test::LessonHeard heard =
        test::PlayLessonThroughRig(rig, lesson, "默认", c.count, std::chrono::seconds(90), 10,
                                   std::chrono::milliseconds(300), [&](Player& player) {
                                       player.ChooseSpeakPause(c.speakPause);
                                       player.ChooseSpeedSteps(c.speedSteps);
                                   });
    ASSERT_TRUE(heard.ended) << "the engine never ended the track";
    ASSERT_FALSE(heard.playedSilently) << "libmpv did not reach the sound server";
    const std::vector<HeardPiece> pieces = test::HeardPieces(heard.recording, lesson);
    SCOPED_TRACE("heard:\n" + Listing(pieces));

    const SpeakPauseItem* pause = FindSpeakPause(c.speakPause);
    const SpeedStepsItem* steps = FindSpeedSteps(c.speedSteps);
    ASSERT_TRUE(pause != nullptr && steps != nullptr);
    const int count = std::stoi(c.count);
    std::vector<int> expectedLines;
    std::vector<double> expectedSpeeds;
    for (int line = 0; line < kLines; ++line) {
        for (int pass = 1; pass <= count; ++pass) {
            expectedLines.push_back(line);
            expectedSpeeds.push_back(steps->count > 0 ? PassSpeed(*steps, pass) : 1.0);
        }
    }
    std::vector<std::size_t> passAt;
    std::vector<int> heardLines;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].line >= 0 && pieces[i].lengthMs > kPassMinMs) {
            passAt.push_back(i);
            heardLines.push_back(pieces[i].line);
        }
    }
    ASSERT_EQ(heardLines, expectedLines) << "the passes heard, by line (0-based)";
    for (std::size_t n = 0; n < passAt.size(); ++n) {
        const HeardPiece& pass = pieces[passAt[n]];
        SCOPED_TRACE("pass " + std::to_string(n + 1));
        const double speed = expectedSpeeds[n];
        const double expectedMs = kLineMs / speed;
        EXPECT_TRUE(pass.startsWithHead);
        if (speed != 1 && expectedLines[n] == kLines - 1) {
            EXPECT_LE(pass.lengthMs, expectedMs + kToleranceMs);
            EXPECT_GE(pass.lengthMs, expectedMs - kToleranceMs - kTempoEndDropMs / speed);
        } else {
            EXPECT_NEAR(pass.lengthMs, expectedMs, kToleranceMs);
        }
        if (n + 1 == passAt.size()) {
            break;  // the last line's pause runs into the media's end
        }
        double silentMs = 0;
        for (std::size_t i = passAt[n] + 1; i < passAt[n + 1]; ++i) {
            if (pieces[i].line < 0) {
                silentMs += pieces[i].lengthMs;
            } else {
                EXPECT_LE(pieces[i].lengthMs,
                          speed != 1 || expectedSpeeds[n + 1] != 1 ? kTempoEdgeMs : kEdgeMs)
                    << "line " << pieces[i].line + 1 << " heard at " << pieces[i].startMs;
            }
        }
        if (pause->lineLengths > 0) {
            EXPECT_NEAR(silentMs, pause->lineLengths * expectedMs, kToleranceMs);
        }
    }
}

const ShadowingCase kShadowingCases[] = {
    {"1× 句长, twice", "2", "1× 句长", "无"},
    {"1× 句长, once", "1", "1× 句长", "无"},
    {"0.75→1.0→1.25, three times", "3", "无", "0.75→1.0→1.25"},
    {"0.5→0.75→1.0, three times", "3", "无", "0.5→0.75→1.0"},
    {"0.5→0.75→1.0 with 1× 句长", "3", "1× 句长", "0.5→0.75→1.0"},
};

// One after another in one process, so that only one lesson plays at a time.
TEST(Heard, EveryPassAsChosenThroughPulseAudio) {
    test::EnsureCoreApplication();
    test::PulseRig rig;  // throws, and so fails, when the server cannot start
    rig.UseForThisProcess();
    for (const HeardCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CheckHeard(rig, c);
    }
    for (const ShadowingCase& c : kShadowingCases) {
        SCOPED_TRACE(c.name);
        CheckShadowingHeard(rig, c);
    }
}

}  // namespace
}  // namespace vorlan
