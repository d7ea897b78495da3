// MpvMediaPlayer against the real libmpv, on tone-coded audio made for the
// test: three segments of 1000, 1000 and 990 ms at their own pitches, as a WAV
// and as an MP3. Behaviour in time runs on mpv's null output (real time);
// what was heard is checked on mpv's WAV file output.
#include "platform/MpvMediaPlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "core/media/Volume.h"
#include "support/CoreApplication.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int64_t kLengthMs = 2990;
const std::vector<int> kSegmentMs{1000, 1000, 990};

struct Media {
    test::TempDir folder;
    std::vector<double> frequencies = test::ToneFrequencies(3);

    std::string Path(const std::string& format) const { return folder.File("tones." + format); }
};

// The tone files, made once for the whole program.
const Media& TestMedia() {
    static const Media* media = [] {
        auto* made = new Media;
        std::vector<test::ToneSegment> segments;
        for (std::size_t i = 0; i < kSegmentMs.size(); ++i) {
            segments.push_back({made->frequencies[i], kSegmentMs[i]});
        }
        test::MakeToneWav(made->Path("wav"), segments);
        test::MakeToneMp3(made->Path("mp3"), segments);
        return made;
    }();
    return *media;
}

MpvPlayerOptions NullOutput() {
    MpvPlayerOptions options;
    options.audioDriver = "null";
    return options;
}

MpvPlayerOptions WavOutput(const std::string& path) {
    MpvPlayerOptions options;
    options.wavFile = path;
    return options;
}

int SegmentAt(std::int64_t ms) {
    int index = 0;
    for (std::int64_t end = kSegmentMs[0]; ms >= end; end += kSegmentMs[++index]) {
    }
    return index;
}

// Reads the position every millisecond for `duration`, and checks that it
// never goes back and never moves further between two reads than the time
// that passed between them (plus a few ms). Returns the reads.
std::vector<std::int64_t> SampleSmoothly(MediaPlayer& player, milliseconds duration,
                                         std::int64_t stopAt = -1) {
    std::vector<std::int64_t> reads{player.GetPosition()};
    Clock::time_point previous = Clock::now();
    const Clock::time_point end = previous + duration;
    while (Clock::now() < end && reads.back() != stopAt) {
        std::this_thread::sleep_for(milliseconds(1));
        const std::int64_t position = player.GetPosition();
        const Clock::time_point now = Clock::now();
        const double gapMs = std::chrono::duration<double, std::milli>(now - previous).count();
        EXPECT_GE(position, reads.back());
        EXPECT_LE(position - reads.back(), gapMs + 5) << "after " << reads.back();
        reads.push_back(position);
        previous = now;
    }
    return reads;
}

void ExpectStill(MediaPlayer& player, std::int64_t expected, milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
        ASSERT_EQ(player.GetPosition(), expected);
        std::this_thread::sleep_for(milliseconds(2));
    }
}

// Waits until the file has played to its end; the position then reads the
// full length.
void WaitForEnd(MediaPlayer& player) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
    while (player.GetPosition() != kLengthMs && Clock::now() < limit) {
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_EQ(player.GetPosition(), kLengthMs);
}

// Waits until the position has passed `ms`: on a busy machine mpv may take
// far longer than usual to start the sound after a seek or a resume.
void WaitForPositionBeyond(MediaPlayer& player, std::int64_t ms) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
    while (player.GetPosition() <= ms && Clock::now() < limit) {
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_GT(player.GetPosition(), ms);
}

// Plays from `ms` (-1: resumes) and reads the position at once. It reads
// `from`, where the pass starts, or on a loaded machine as far past it as
// the call and the read took: the pass may have begun by then.
std::int64_t PlayAndRead(MediaPlayer& player, std::int64_t ms, std::int64_t from) {
    const Clock::time_point before = Clock::now();
    EXPECT_TRUE(player.Play(ms));
    const std::int64_t position = player.GetPosition();
    const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    EXPECT_GE(position, from);
    EXPECT_LE(position, from + tookMs + 5);
    return position;
}

class MpvMediaPlayerTest : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        test::EnsureCoreApplication();
        TestMedia();
    }

    std::string MediaPath() const { return TestMedia().Path(GetParam()); }

    std::unique_ptr<MpvMediaPlayer> OpenPlayer(MpvPlayerOptions options = NullOutput()) {
        auto player = std::make_unique<MpvMediaPlayer>(options);
        EXPECT_TRUE(player->OpenFile(MediaPath()));
        return player;
    }

    // Plays from each start to the end into a WAV file, calling `before`
    // ahead of each pass, and returns the recording.
    template <class Before>
    test::PcmAudio Record(const std::vector<std::int64_t>& starts, Before before) {
        const std::string wav = folder_.File("heard.wav");
        {
            auto player = OpenPlayer(WavOutput(wav));
            for (std::size_t i = 0; i < starts.size(); ++i) {
                before(*player, i);
                player->Play(starts[i]);
                WaitForEnd(*player);
            }
        }
        return test::ReadWav(wav);
    }

    test::TempDir folder_;
};

TEST_P(MpvMediaPlayerTest, OpensReadyAtZeroWithWhatTheFileReallyPlays) {
    MpvMediaPlayer player(NullOutput());
    EXPECT_EQ(player.GetPosition(), -1);
    EXPECT_EQ(player.GetLength(), 0);

    ASSERT_TRUE(player.OpenFile(MediaPath()));
    // 2.99 s: mpv's own duration of the MP3 (frames with the encoder's
    // padding) would read 3.03 s and give 3.
    EXPECT_EQ(player.GetLength(), 2);
    EXPECT_EQ(player.GetPosition(), 0);
    ExpectStill(player, 0, milliseconds(150));

    EXPECT_TRUE(player.Close());
    EXPECT_EQ(player.GetPosition(), -1);
    EXPECT_EQ(player.GetLength(), 0);
    EXPECT_FALSE(player.Play(0));

    ASSERT_TRUE(player.OpenFile(MediaPath()));
    EXPECT_EQ(player.GetPosition(), 0);
}

TEST_P(MpvMediaPlayerTest, MissingFileIsNotOpened) {
    auto player = OpenPlayer();
    EXPECT_FALSE(player->OpenFile(folder_.File(std::string("missing.") + GetParam())));
    EXPECT_EQ(player->GetPosition(), -1);
    EXPECT_EQ(player->GetLength(), 0);
}

TEST_P(MpvMediaPlayerTest, PlayReadsTheTargetAtOnceThenAdvancesSmoothly) {
    auto player = OpenPlayer();
    const Clock::time_point start = Clock::now();
    PlayAndRead(*player, 1200, 1200);

    const std::vector<std::int64_t> reads = SampleSmoothly(*player, milliseconds(1000));
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::int64_t advanced = reads.back() - 1200;
    EXPECT_GT(advanced, wallMs / 2);
    EXPECT_LE(advanced, wallMs + 5);
    // It moves between mpv's reports instead of standing for tens of ms.
    std::vector<std::int64_t> values = reads;
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_GT(values.size(), reads.size() / 2);
}

TEST_P(MpvMediaPlayerTest, ANewPlayOverridesOneStillUnderWay) {
    auto player = OpenPlayer();
    player->Play(300);
    PlayAndRead(*player, 2000, 2000);
    const std::vector<std::int64_t> reads = SampleSmoothly(*player, milliseconds(300));
    EXPECT_GT(reads.back(), 2000 + 100);
    EXPECT_LT(reads.back(), 2000 + 800);
}

TEST_P(MpvMediaPlayerTest, PauseHoldsThePositionAndPlayResumesFromIt) {
    auto player = OpenPlayer();
    player->Play(500);
    SampleSmoothly(*player, milliseconds(200));
    WaitForPositionBeyond(*player, 500);
    ASSERT_TRUE(player->TogglePause());
    const std::int64_t held = player->GetPosition();
    ExpectStill(*player, held, milliseconds(300));

    PlayAndRead(*player, -1, held);
    SampleSmoothly(*player, milliseconds(300));
    WaitForPositionBeyond(*player, held + 100);

    // TogglePause pauses, and the next call resumes.
    player->TogglePause();
    const std::int64_t heldAgain = player->GetPosition();
    ExpectStill(*player, heldAgain, milliseconds(100));
    player->TogglePause();
    SampleSmoothly(*player, milliseconds(200));
    WaitForPositionBeyond(*player, heldAgain + 50);
}

// A jump back announced ahead (mpv joins the passes itself): the position
// reads on past the end as the end of the pass is heard, and the Play that
// follows starts the next pass from where it is heard, a few ms into the
// line; not followed by that Play, playback simply goes on past the end, as
// without a notice. Either way the position never goes back by itself and
// never leaps.
TEST_P(MpvMediaPlayerTest, AnnouncedJumpBackIsConfirmedByThePlayOrLeft) {
    const std::int64_t start = 500;
    const std::int64_t end = 1600;
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "left");
        auto player = OpenPlayer();
        player->Play(start);
        player->ExpectJumpBack(end, start);
        SampleSmoothly(*player, milliseconds(end - start));
        WaitForPositionBeyond(*player, end);
        if (confirmed) {
            player->Play(start);
            const std::int64_t first = player->GetPosition();
            EXPECT_GE(first, start);
            EXPECT_LT(first, start + 100);
            // Were mpv not back at the start, its next report would move
            // the position by a whole line at once.
            const std::vector<std::int64_t> reads = SampleSmoothly(*player, milliseconds(400));
            EXPECT_GT(reads.back(), start + 100);
            EXPECT_LT(reads.back(), end);
        } else {
            SampleSmoothly(*player, milliseconds(600));
            WaitForPositionBeyond(*player, end + 300);
        }
    }
}

TEST_P(MpvMediaPlayerTest, StopHaltsAtZero) {
    auto player = OpenPlayer();
    player->Play(1500);
    SampleSmoothly(*player, milliseconds(100));
    ASSERT_TRUE(player->Stop());
    EXPECT_EQ(player->GetPosition(), 0);
    ExpectStill(*player, 0, milliseconds(250));
    EXPECT_EQ(player->GetLength(), 2);
}

TEST_P(MpvMediaPlayerTest, PlayedToTheEndReadsTheFullLength) {
    auto player = OpenPlayer();
    player->Play(kLengthMs - 400);
    // mpv reports the end once the last audio is queued, a few hundred ms
    // before it is heard: the position keeps moving smoothly up to the length.
    SampleSmoothly(*player, milliseconds(3000), kLengthMs);
    ExpectStill(*player, kLengthMs, milliseconds(200));
    EXPECT_EQ(player->GetPosition() / 1000, player->GetLength());

    PlayAndRead(*player, 0, 0);
}

TEST_P(MpvMediaPlayerTest, ExactSeekStartsOnTheSegmentAtTheTarget) {
    const std::vector<std::int64_t> starts{1250, 0, 2000, 430};
    const test::PcmAudio heard = Record(starts, [](MpvMediaPlayer&, std::size_t) {});
    const std::vector<double>& tones = TestMedia().frequencies;

    double passStartMs = 0;
    for (std::int64_t start : starts) {
        SCOPED_TRACE(start);
        const double passMs = static_cast<double>(kLengthMs - start);
        // The pass begins with sound, at once, on the segment at the target,
        // and changes pitch where the file does.
        EXPECT_EQ(test::DominantTone(heard, passStartMs, 5, tones), SegmentAt(start));
        std::int64_t boundary = 0;
        for (int segment = 0; segment < static_cast<int>(kSegmentMs.size()); ++segment) {
            const std::int64_t segmentEnd = boundary + kSegmentMs[segment];
            if (segmentEnd > start) {
                const double from = std::max<double>(boundary - start, 0) + 10;
                const double to = static_cast<double>(segmentEnd - start) - 10;
                for (double at = from; at < to; at += 10) {
                    ASSERT_EQ(test::DominantTone(heard, passStartMs + at, 10, tones), segment)
                        << "at " << at << " ms into the pass";
                }
            }
            boundary = segmentEnd;
        }
        passStartMs += passMs;
    }
    EXPECT_NEAR(heard.LengthMs(), passStartMs, 5);
}

TEST_P(MpvMediaPlayerTest, MutedPassIsSilentAndTheVolumeMakesTheNextAudible) {
    const std::int64_t start = 2000;
    struct Pass {
        bool muted;
        int percent;
    };
    // Each pass as the engine does it: MuteOutput for a silent pass, the
    // volume (ApplyVolume's SetWaveVolume) for an audible one.
    const Pass passes[] = {{false, 100}, {true, 100}, {false, 50},
                           {true, 50},   {false, 0},  {false, 100}};
    const test::PcmAudio heard = Record(
        std::vector<std::int64_t>(std::size(passes), start),
        [&](MpvMediaPlayer& player, std::size_t i) {
            if (passes[i].muted) {
                player.MuteOutput();
            } else {
                player.SetWaveVolume(DeviceVolumeValue(passes[i].percent, passes[i].percent));
            }
        });

    const double passMs = static_cast<double>(kLengthMs - start);
    ASSERT_NEAR(heard.LengthMs(), passMs * std::size(passes), 5);
    const double fullRms = test::RmsLevel(heard, 20, passMs - 40);
    ASSERT_GT(fullRms, 0.2);
    for (std::size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(i);
        const double rms = test::RmsLevel(heard, passMs * i + 20, passMs - 40);
        if (passes[i].muted) {
            // (A WAV pass may end a sample late: 2 ms of margin.)
            EXPECT_LT(test::RmsLevel(heard, passMs * i + 2, passMs - 4), test::kSilenceRms);
        } else {
            // The level's share of full scale is the gain, as on a wave-out
            // device: 0 % is faint, never silent.
            const double share = ChannelLevel(passes[i].percent) / 65535.0;
            EXPECT_NEAR(rms / fullRms, share, share * 0.05 + 1e-4);
            EXPECT_GT(rms, test::kSilenceRms);
        }
    }
}

// mpv's wakeups queue calls on the window's thread: they keep the state
// current while the event loop runs, and die with the player.
TEST(MpvMediaPlayerEventLoopTest, QueuedWakeupsFollowPlaybackAndDieWithThePlayer) {
    test::EnsureCoreApplication();
    auto player = std::make_unique<MpvMediaPlayer>(NullOutput());
    ASSERT_TRUE(player->OpenFile(TestMedia().Path("mp3")));
    player->Play(1000);
    const Clock::time_point end = Clock::now() + milliseconds(300);
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(milliseconds(1));
    }
    const std::int64_t position = player->GetPosition();
    EXPECT_GT(position, 1100);
    EXPECT_LT(position, 1000 + 600);

    // Events keep coming while nobody takes them; the calls they queue must
    // not reach the player once it is gone.
    std::this_thread::sleep_for(milliseconds(120));
    player.reset();
    QCoreApplication::processEvents();
}

// GetLength and the position at the end agree with what an MP3 really plays,
// whatever its frame kind and tags; mpv's own duration counts the encoder's
// padding and runs about 30 ms long.
TEST(MpvMediaPlayerLengthTest, Mp3LengthIsWhatTheFilePlays) {
    test::EnsureCoreApplication();
    struct Case {
        const char* name;
        int lengthMs;  // a whole number of samples at the rate
        int sampleRate;
        std::vector<std::string> lameOptions;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"just under three seconds", 2990, 44100, {}, 2},
        {"just under four seconds", 3990, 44100, {}, 3},
        {"whole seconds", 2000, 44100, {}, 2},
        {"MPEG-2 frames", 2980, 22050, {}, 2},
        {"behind an ID3v2 tag", 2990, 44100, {"--add-id3v2", "--tt", "Title"}, 2},
    };
    test::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("length.mp3");
        test::MakeToneMp3(path, {{440, c.lengthMs}}, c.sampleRate, c.lameOptions);
        MpvMediaPlayer player(WavOutput(folder.File("heard.wav")));
        ASSERT_TRUE(player.OpenFile(path));
        EXPECT_EQ(player.GetLength(), c.seconds);

        player.Play(c.lengthMs - 100);
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
        while (player.GetPosition() != c.lengthMs && Clock::now() < limit) {
            std::this_thread::sleep_for(milliseconds(2));
        }
        EXPECT_EQ(player.GetPosition(), c.lengthMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MpvMediaPlayerTest, ::testing::Values("wav", "mp3"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace vorlan
