// The speed played in real time on the real libmpv: a lesson at "+30" runs
// through in 1 / 1.3 of its length with every line followed and repeated as
// at speed 1; the pitch of every line stays its own at "-50"; and another
// speed chosen in the middle of a line changes nothing but the speed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/player/Player.h"
#include "platform/MpvMediaPlayer.h"
#include "support/CoreApplication.h"
#include "support/NotingMedia.h"
#include "support/PlayerRig.h"
#include "support/ToneAudio.h"
#include "support/ToneLesson.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A rig of the Player over the real libmpv with the null output, and a
// tone-coded lesson of ten lines of 2 s, twenty seconds in all. The media
// runs half a second more, so the last line ends at 20 s (the length in
// whole seconds) before the media does, and its passes can be counted.
struct MpvLessonRig {
    MpvLessonRig() : mpv(NullOutput()), rig("", mpv) {
        track = rig.WriteSubtitles("lesson", lesson.LrcText());
        test::MakeToneMp3(track, lesson.Segments());
        rig.player.AddPlaylistEntry(track);
    }

    static MpvPlayerOptions NullOutput() {
        test::EnsureCoreApplication();
        MpvPlayerOptions options;
        options.audioDriver = "null";
        return options;
    }

    test::ToneLesson lesson{{2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2500}, 300};
    MpvMediaPlayer mpv;
    test::PlayerRigWith<test::NotingMedia> rig;
    std::string track;
};

// What a run of the engine saw: the rows in the order they became current,
// and each time the media ran through the middle of a line, which line and
// whether the output was muted.
struct LessonRun {
    std::vector<int> rows;
    std::vector<std::string> heard;  // per line: '0' heard, '1' muted
    double realMs = 0;               // from the start to the stop at the end
};

// Starts the lesson and ticks the engine about every millisecond, as the
// window's timer does, until the media's end stops it.
LessonRun PlayThrough(MpvLessonRig& lesson) {
    Player& player = lesson.rig.player;
    test::NotingMedia& output = lesson.rig.media;
    LessonRun run;
    run.heard.resize(lesson.lesson.lineMs.size());
    const Clock::time_point start = Clock::now();
    player.PlaylistRowDoubleClicked(0);
    output.stops = 0;
    std::int64_t before = 0;
    const Clock::time_point limit = start + std::chrono::seconds(90);
    while (output.stops == 0 && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::size_t playsBefore = output.plays.size();
        player.PlaybackTick();
        const int row = player.Table().CurrentRow();
        if (row >= 0 && (run.rows.empty() || run.rows.back() != row)) {
            run.rows.push_back(row);
        }
        const std::int64_t position = output.GetPosition();
        if (output.plays.size() == playsBefore) {
            for (std::size_t line = 0; line < run.heard.size(); ++line) {
                const std::int64_t middle =
                    lesson.lesson.LineStartMs(static_cast<int>(line)) + 1000;
                if (before < middle && position >= middle) {
                    run.heard[line] += output.muted ? '1' : '0';
                }
            }
        }
        before = position;
    }
    run.realMs = MsSince(start);
    EXPECT_EQ(output.stops, 1) << "the end of the lesson was not detected";
    return run;
}

std::vector<int> EveryRow(int count) {
    std::vector<int> rows;
    for (int row = 0; row < count; ++row) {
        rows.push_back(row);
    }
    return rows;
}

TEST(RealTimeSpeedOnMpv, ALessonAtPlus30PlaysThroughInItsLengthOver1Point3) {
    MpvLessonRig lesson;
    lesson.rig.player.ChooseSpeed("+30");
    lesson.rig.player.SetRealTimeSpeed(true);

    const LessonRun run = PlayThrough(lesson);

    EXPECT_EQ(run.rows, EveryRow(10));
    const double expectedMs = 20000 / 1.3;
    EXPECT_NEAR(run.realMs, expectedMs, expectedMs * 0.03);
}

TEST(RealTimeSpeedOnMpv, FollowReadingAtPlus30HearsEveryLineThenMutesIt) {
    MpvLessonRig lesson;
    lesson.rig.SetRepeat("2", "静音跟读(全部)");
    lesson.rig.player.ChooseSpeed("+30");
    lesson.rig.player.SetRealTimeSpeed(true);

    const LessonRun run = PlayThrough(lesson);

    EXPECT_EQ(run.rows, EveryRow(10));
    for (std::size_t line = 0; line < run.heard.size(); ++line) {
        EXPECT_EQ(run.heard[line], "01") << "line " << line + 1;
    }
    // Every line played twice (the last one's end is the length in whole
    // seconds), all of it at 1.3.
    const double expectedMs = 2 * 20000 / 1.3;
    EXPECT_NEAR(run.realMs, expectedMs, expectedMs * 0.03);
}

// Another speed chosen in the middle of a line's second pass: no seek, the
// line and its count stay, the position never goes back and, once the new
// speed is heard, runs on at it.
TEST(RealTimeSpeedOnMpv, AnotherSpeedMidLineChangesOnlyTheSpeed) {
    MpvLessonRig lesson;
    Player& player = lesson.rig.player;
    test::NotingMedia& output = lesson.rig.media;
    lesson.rig.SetRepeat("3");
    player.ChooseSpeed("+100");
    player.SetRealTimeSpeed(true);
    player.PlaylistRowDoubleClicked(0);
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    // Into the first line's second pass, some way before its end (at 2 the
    // sound on its way is worth up to 1.6 s of the 2 s line).
    while (Clock::now() < limit &&
           !(player.GetStateFields().repeatCounter == "2" && output.GetPosition() >= 100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.PlaybackTick();
    }
    ASSERT_EQ(player.GetStateFields().repeatCounter, "2");
    output.plays.clear();

    player.ChooseSpeed("-50");
    const Clock::time_point changed = Clock::now();
    std::int64_t last = output.GetPosition();
    // The new speed is heard once what mpv made at the earlier one has
    // played (well under 800 ms); from then on the position runs at it.
    std::int64_t settledAt = -1;
    double settledMs = 0;
    while (MsSince(changed) < 1400) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.PlaybackTick();
        const std::int64_t position = output.GetPosition();
        ASSERT_GE(position, last) << "the position went back";
        last = position;
        if (settledAt < 0 && MsSince(changed) >= 800) {
            settledAt = position;
            settledMs = MsSince(changed);
        }
    }

    EXPECT_TRUE(output.plays.empty()) << "no seek";
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(player.GetStateFields().repeatCounter, "2");
    const double expectedMs = (MsSince(changed) - settledMs) * 0.5;
    EXPECT_NEAR(static_cast<double>(last - settledAt), expectedMs, expectedMs * 0.15 + 20);
}

// The frequency of `audio` over [startMs, startMs + lengthMs) by its zero
// crossings.
double FrequencyHz(const test::PcmAudio& audio, double startMs, double lengthMs) {
    const auto first = static_cast<std::size_t>(startMs * audio.sampleRate / 1000);
    const auto last = static_cast<std::size_t>((startMs + lengthMs) * audio.sampleRate / 1000);
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t i = first + 1; i < last && i < audio.samples.size(); ++i) {
        if ((audio.samples[i - 1] < 0) != (audio.samples[i] < 0)) {
            if (crossings == 0) {
                firstCrossing = i;
            }
            lastCrossing = i;
            ++crossings;
        }
    }
    // Between the first and the last crossing lie crossings - 1 half periods.
    const double seconds =
        static_cast<double>(lastCrossing - firstCrossing) / static_cast<double>(audio.sampleRate);
    return crossings < 2 ? 0 : (crossings - 1) / (2 * seconds);
}

TEST(RealTimeSpeedOnMpv, AtMinus50EveryLineKeepsItsPitch) {
    test::EnsureCoreApplication();
    test::TempDir dir;
    const test::ToneLesson lesson(std::vector<int>(6, 600), 200);
    const std::string track = dir.File("lesson.wav");
    test::MakeToneWav(track, lesson.Segments());
    const std::string recording = dir.File("heard.wav");
    {
        MpvPlayerOptions options;
        options.wavFile = recording;
        MpvMediaPlayer mpv(options);
        mpv.SetSpeed(0.5);
        ASSERT_TRUE(mpv.OpenFile(track));
        ASSERT_TRUE(mpv.Play(0));
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
        while (!mpv.IsAtEnd() && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(mpv.IsAtEnd());
    }  // the recording is closed with the player
    const test::PcmAudio heard = test::ReadWav(recording);

    // Twice as long, at the same pitches.
    EXPECT_NEAR(heard.LengthMs(), 2.0 * static_cast<double>(lesson.LengthMs()),
                0.05 * static_cast<double>(lesson.LengthMs()));
    for (std::size_t line = 0; line < lesson.lineMs.size(); ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        const double headHz = lesson.frequencies[2 * line];
        const double bodyHz = lesson.frequencies[2 * line + 1];
        const double startMs =
            2.0 * static_cast<double>(lesson.LineStartMs(static_cast<int>(line)));
        // The middles of the head and of the body, away from the joins.
        EXPECT_NEAR(FrequencyHz(heard, startMs + 2.0 * 50, 2.0 * 100), headHz, headHz * 0.02);
        EXPECT_NEAR(FrequencyHz(heard, startMs + 2.0 * 300, 2.0 * 200), bodyHz, bodyHz * 0.02);
    }
}

}  // namespace
}  // namespace vorlan
