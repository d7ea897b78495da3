// A machine without a sound output: the audio driver asked for cannot open
// its device (no sound server for "pulse", no device for "alsa"; the test
// makes sure of both), so mpv plays on without sound. The lesson is followed
// line by line on the real libmpv all the same, to its end, and the player
// tells of the missing output once. The lesson lasts exactly three seconds,
// as sox and speech synthesizers make them, and is played with a count of 2,
// so its last line ends at the very end of the media.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/player/Player.h"
#include "platform/MpvMediaPlayer.h"
#include "support/CoreApplication.h"
#include "support/PassThroughMedia.h"
#include "support/PlayerRig.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLrc = "[00:00.00]one\r\n[00:01.50]two\r\n";

// Takes away every sound output the drivers could find: no PulseAudio server
// (none named, none in the runtime folder, none started on demand) and no
// ALSA device (an empty configuration names none).
void RemoveSoundOutputs(const test::TempDir& dir) {
    unsetenv("PULSE_SERVER");
    setenv("PULSE_RUNTIME_PATH", dir.File("pulse-runtime").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.File("pulse-runtime").c_str(), 1);
    std::ofstream(dir.File("client.conf")) << "autospawn = no\n";
    setenv("PULSE_CLIENTCONFIG", dir.File("client.conf").c_str(), 1);
    std::ofstream(dir.File("alsa.conf"));
    setenv("ALSA_CONFIG_PATH", dir.File("alsa.conf").c_str(), 1);
}

class NoSoundOutputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NoSoundOutputTest, TheLessonIsFollowedToItsEndAndTheLearnerToldOnce) {
    test::EnsureCoreApplication();
    test::TempDir dir;
    RemoveSoundOutputs(dir);
    MpvPlayerOptions options;
    options.audioDriver = GetParam();
    MpvMediaPlayer mpv(options);
    int notices = 0;
    mpv.OnSilentFallback([&notices] { ++notices; });
    test::PlayerRigWith<test::PassThroughMedia> rig("", mpv);
    Player& player = rig.player;
    const std::string track = rig.WriteSubtitles("track", kLrc);
    const std::vector<double> pitches = test::ToneFrequencies(3);
    test::MakeToneMp3(track, {{pitches[0], 1000}, {pitches[1], 1000}, {pitches[2], 1000}});
    rig.SetRepeat("2");
    player.AddPlaylistEntry(track);

    // Two runs of the lesson: the notice comes with the first only.
    for (int run = 0; run < 2; ++run) {
        player.PlaylistRowDoubleClicked(0);
        ASSERT_EQ(mpv.GetLength(), 3);
        std::vector<int> rows;
        bool ended = false;
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
        while (!ended && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            player.PlaybackTick();
            const int row = player.Table().CurrentRow();
            if (rows.empty() || rows.back() != row) {
                rows.push_back(row);
            }
            // The end stops the player, which then stands at 0 with the
            // engine's row moved past the last.
            ended = row == -1 && mpv.GetPosition() == 0;
        }
        ASSERT_TRUE(ended) << "run " << run + 1 << ": the lesson stood still at "
                           << mpv.GetPosition() << " ms on row " << player.Table().CurrentRow()
                           << (mpv.PlaysSilently() ? ", silently" : ", with sound");
        EXPECT_EQ(rows, (std::vector<int>{0, 1, -1})) << "run " << run + 1;
        EXPECT_TRUE(mpv.PlaysSilently());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundOutputTest, ::testing::Values("pulse", "alsa"));

// Asked for no sound at all, the player has nothing to tell.
TEST(NoSoundOutputTest, TheNullOutputIsNoFallback) {
    test::EnsureCoreApplication();
    test::TempDir dir;
    const std::vector<double> pitches = test::ToneFrequencies(1);
    test::MakeToneWav(dir.File("tone.wav"), {{pitches[0], 300}});
    MpvPlayerOptions options;
    options.audioDriver = "null";
    MpvMediaPlayer mpv(options);
    int notices = 0;
    mpv.OnSilentFallback([&notices] { ++notices; });
    ASSERT_TRUE(mpv.OpenFile(dir.File("tone.wav")));
    mpv.Play(0);
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
    while (!mpv.IsAtEnd() && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(mpv.IsAtEnd());
    EXPECT_FALSE(mpv.PlaysSilently());
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace vorlan
