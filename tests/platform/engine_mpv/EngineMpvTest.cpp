// The repeat engine on the real libmpv (null output, real time) over a short
// tone-coded track: "静音跟读(全部)" with count 2 plays every line twice, the
// first time heard and the second muted, and the end of the track stops
// playback. PlaybackTick is driven about every millisecond, as the window's
// timer does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/player/Player.h"
#include "platform/MpvMediaPlayer.h"
#include "support/CoreApplication.h"
#include "support/NotingMedia.h"
#include "support/PlayerRig.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;

// Lines at 0, 0.7, 1.4 and 2.1 s; the media lasts 3.5 s, so the last line
// ends at 3 s (the length in whole seconds).
const std::vector<int> kSegmentMs{700, 700, 700, 1400};
const std::vector<std::int64_t> kLineStartMs{0, 700, 1400, 2100};
const std::vector<std::int64_t> kLineEndMs{700, 1400, 2100, 3000};
constexpr const char* kLrc =
    "[00:00.00]one\r\n[00:00.70]two\r\n[00:01.40]three\r\n[00:02.10]four\r\n";

// The program's window thread has a QApplication; so does this test.
TEST(EngineOnMpv, FollowReadingCountTwoPlaysEachLineHeardThenMuted) {
    test::EnsureCoreApplication();
    MpvPlayerOptions options;
    options.audioDriver = "null";
    MpvMediaPlayer mpv(options);
    test::PlayerRigWith<test::NotingMedia> rig("", mpv);
    test::NotingMedia& output = rig.media;
    Player& player = rig.player;
    std::vector<test::ToneSegment> segments;
    const std::vector<double> frequencies = test::ToneFrequencies(4);
    for (std::size_t i = 0; i < kSegmentMs.size(); ++i) {
        segments.push_back({frequencies[i], kSegmentMs[i]});
    }
    const std::string track = rig.WriteSubtitles("track", kLrc);
    test::MakeToneMp3(track, segments);

    rig.SetRepeat("2", "静音跟读(全部)");
    player.AddPlaylistEntry(track);
    player.PlaylistRowDoubleClicked(0);
    ASSERT_EQ(mpv.GetLength(), 3);
    output.plays.clear();
    output.stops = 0;

    // Each time the media runs through the middle of a line: whether the
    // output was muted, and which row the engine was on.
    std::vector<std::string> heard(kLineStartMs.size());
    std::int64_t before = output.GetPosition();
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    while (output.stops == 0 && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::size_t playsBefore = output.plays.size();
        player.PlaybackTick();
        const std::int64_t position = output.GetPosition();
        if (output.plays.size() == playsBefore) {
            for (std::size_t line = 0; line < kLineStartMs.size(); ++line) {
                const std::int64_t middle = (kLineStartMs[line] + kLineEndMs[line]) / 2;
                if (before < middle && position >= middle) {
                    heard[line] += output.muted ? '1' : '0';
                    EXPECT_EQ(player.Table().CurrentRow(), static_cast<int>(line));
                }
            }
        }
        before = position;
    }

    ASSERT_EQ(output.stops, 1) << "the end of the track was not detected";
    EXPECT_EQ(player.Table().CurrentRow(), -1);
    EXPECT_EQ(player.GetStateFields().repeatCounter, "0");
    EXPECT_EQ(mpv.GetPosition(), 0);
    // One jump back per line, to its start, and nothing else.
    EXPECT_EQ(output.plays, kLineStartMs);
    for (std::size_t line = 0; line < heard.size(); ++line) {
        EXPECT_EQ(heard[line], "01") << "line " << line + 1;
    }
    // Stopped means stopped: the position stays at the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(mpv.GetPosition(), 0);
}

}  // namespace
}  // namespace vorlan
