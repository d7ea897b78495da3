// The learner's voice recorded in the windows to speak in, through the
// Player on the virtual media player and a fake microphone that moves with
// it: a recording runs exactly while the output is muted for a pass or a
// pause to speak, and only with "录下我的跟读" chosen; "R" plays the line and
// then the take; "保存我的录音" writes the take into the day's folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/study/LearnerVoice.h"
#include "core/study/VoiceTakes.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

// Four lines of a second each, in a lesson of 4.5 s.
constexpr const char* kLesson =
    "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n[00:03.00]four\r\n";
constexpr std::int64_t kTickMs = 5;

// One tick as the run saw it.
struct Seen {
    int row = -1;
    bool muted = false;
    bool recording = false;
};

// Loads the lesson, sets the mode, count and pause, chooses recording when
// `record`, and plays until the engine stops at the media's end.
std::vector<Seen> PlayLesson(test::PlayerRig& rig, const std::string& mode,
                             const std::string& count, const std::string& pause, bool record) {
    const std::string audio = rig.WriteSubtitles("lesson", kLesson);
    rig.media.SetMediaLengthMs(4500);
    rig.SetRepeat(count, mode);
    rig.player.ChooseSpeakPause(pause);
    rig.player.SetRecordVoice(record);
    rig.player.AddPlaylistEntry(audio);
    rig.player.PlaylistRowDoubleClicked(0);
    std::vector<Seen> seen;
    for (int k = 0; k < 20'000 && rig.media.IsPlaying(); ++k) {
        rig.player.PlaybackTick();
        seen.push_back(
            {rig.player.Table().CurrentRow(), rig.media.IsMuted(), rig.player.RecordingVoice()});
        rig.media.Advance(kTickMs);
        rig.voice.Advance(kTickMs);
    }
    return seen;
}

struct WindowCase {
    const char* mode;
    const char* count;
    const char* pause;
    // Per line (0-3), how many ms of it were muted, recorded as its take.
    std::vector<std::int64_t> takeMs;
};

// The muted passes and pauses to speak of each mode, each a take of its
// line as long as it; the last take of a line is the one kept.
const WindowCase kWindows[] = {
    {"默认", "2", "无", {0, 0, 0, 0}},
    {"默认", "2", "1× 句长", {1000, 1000, 1000, 1000}},
    {"默认", "1", "0.5× 句长", {500, 500, 500, 500}},
    {"静音跟读(全部)", "2", "无", {1000, 1000, 1000, 1000}},
    {"静音跟读(全部)", "3", "1× 句长", {1000, 1000, 1000, 1000}},
    {"静音(奇数行)1", "1", "无", {1000, 0, 1000, 0}},
    {"静音(奇数行)2", "2", "无", {1000, 0, 1000, 0}},
};

TEST(LearnerVoice, EachMutedPassAndPauseToSpeakIsRecordedOnlyWhenChosen) {
    for (const WindowCase& c : kWindows) {
        for (const bool record : {false, true}) {
            SCOPED_TRACE(std::string(c.mode) + " ×" + c.count + " " + c.pause +
                         (record ? " recorded" : " not recorded"));
            test::PlayerRig rig;
            const std::vector<Seen> seen = PlayLesson(rig, c.mode, c.count, c.pause, record);
            ASSERT_FALSE(rig.media.IsPlaying()) << "the track never ended";
            int heardWhileRecording = 0;
            int mutedUnrecorded = 0;
            for (const Seen& tick : seen) {
                heardWhileRecording += tick.recording && !tick.muted ? 1 : 0;
                mutedUnrecorded += tick.muted && !tick.recording ? 1 : 0;
            }
            EXPECT_EQ(heardWhileRecording, 0);
            if (!record) {
                EXPECT_EQ(mutedUnrecorded,
                          static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                                         [](const Seen& t) { return t.muted; })));
            } else {
                // A pass's end, counted a tick later, is muted and not recorded.
                EXPECT_LE(mutedUnrecorded, 4 * std::stoi(c.count));
            }
            // Each line's take, played back: as long as its last window.
            for (int row = 0; row < 4; ++row) {
                rig.voice.played.clear();
                rig.player.OnCurrentRowChanged(row);
                rig.player.PlayLineThenVoice();
                for (int k = 0; k < 1000 && !rig.player.GetStateFields().resumeEnabled; ++k) {
                    rig.player.PlaybackTick();
                    rig.media.Advance(kTickMs);
                }
                const std::int64_t expected = record ? c.takeMs[static_cast<std::size_t>(row)] : 0;
                if (expected == 0) {
                    EXPECT_TRUE(rig.voice.played.empty()) << "row " << row;
                    continue;
                }
                ASSERT_EQ(rig.voice.played.size(), 1u) << "row " << row;
                EXPECT_NEAR(static_cast<double>(rig.voice.played[0].LengthMs()),
                            static_cast<double>(expected), 2 * kTickMs)
                    << "row " << row;
            }
        }
    }
}

// "R" plays the line from its start, heard, and pauses at its end; only then
// is the take played, once.
TEST(LearnerVoice, TheLineIsHeardFirstThenTheTake) {
    test::PlayerRig rig;
    PlayLesson(rig, "静音跟读(全部)", "2", "无", true);
    rig.player.OnCurrentRowChanged(1);
    rig.media.ClearEvents();
    rig.player.PlayLineThenVoice();
    const std::vector<VirtualMediaPlayer::Event> events = rig.media.TakeEvents();
    bool playedFromStart = false;
    for (const VirtualMediaPlayer::Event& event : events) {
        playedFromStart |= event.call == VirtualMediaPlayer::Call::Play && event.argument == 1000;
    }
    EXPECT_TRUE(playedFromStart);
    std::int64_t heardMs = 0;
    while (!rig.player.GetStateFields().resumeEnabled && heardMs < 5000) {
        EXPECT_TRUE(rig.voice.played.empty()) << "the take before the line's end";
        EXPECT_FALSE(rig.media.IsMuted());
        EXPECT_FALSE(rig.player.RecordingVoice());
        rig.player.PlaybackTick();
        rig.media.Advance(kTickMs);
        heardMs += kTickMs;
    }
    EXPECT_NEAR(static_cast<double>(heardMs), 1000, 2 * kTickMs);
    EXPECT_TRUE(rig.media.IsPaused());
    ASSERT_EQ(rig.voice.played.size(), 1u);
    EXPECT_EQ(rig.player.Table().CurrentRow(), 1);
}

TEST(LearnerVoice, ALineWithoutTakeSaysSoAndPlaysNothing) {
    test::PlayerRig rig;
    PlayLesson(rig, "默认", "1", "无", true);
    rig.player.OnCurrentRowChanged(0);
    rig.media.ClearEvents();
    rig.player.PlayLineThenVoice();
    rig.player.SaveVoiceTake();
    EXPECT_TRUE(rig.media.TakeEvents().empty());
    ASSERT_EQ(rig.host.tips.size(), 2u);
    EXPECT_EQ(rig.host.tips[0].text, "这一句还没有录音");
    EXPECT_EQ(rig.host.tips[1].text, "保存失败：这一句还没有录音");
}

// The take saved as "lesson-第N句-我的跟读.wav" in the day's folder of the
// notebook folder: a mono 16-bit WAV file of the samples recorded.
TEST(LearnerVoice, SaveWritesTheTakeIntoTheDaysFolder) {
    test::PlayerRig rig;
    rig.host.now = {2026, 3, 7, 9, 5};
    PlayLesson(rig, "默认", "1", "1× 句长", true);
    rig.player.OnCurrentRowChanged(2);
    rig.player.SaveVoiceTake();
    const std::string path =
        rig.player.NotebookFolder() + "/2026年3月7日/lesson-第3句-我的跟读.wav";
    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, "已保存：" + path);
    EXPECT_EQ(rig.host.tips[0].tip, Tip::LearnerVoice);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(path)), 44 + 2 * 16000,
                2 * kTickMs * 32);
}

// Without an input the choice records nothing, and says why.
TEST(LearnerVoice, NoInputRecordsNothing) {
    test::PlayerRig rig;
    rig.voice.unavailable = "没有找到麦克风";
    EXPECT_EQ(rig.player.VoiceUnavailable(), "没有找到麦克风");
    for (const Seen& tick : PlayLesson(rig, "静音跟读(全部)", "2", "无", true)) {
        EXPECT_FALSE(tick.recording);
    }
    rig.player.OnCurrentRowChanged(0);
    rig.player.PlayLineThenVoice();
    EXPECT_TRUE(rig.voice.played.empty());
}

// The picture of the current line: the take's curve below the speaker's,
// once the lesson's levels are there.
TEST(LearnerVoice, TheCurrentLinesTakeIsComparedWithTheSpeaker) {
    test::PlayerRig rig;
    rig.voice.Say(std::vector<std::int16_t>(16000 * 5, 8000));
    PlayLesson(rig, "静音跟读(全部)", "2", "无", true);
    EXPECT_EQ(rig.player.LessonLevelsWanted(), rig.player.GetStateFields().songPathText);
    rig.player.TakeLessonLevels(rig.player.GetStateFields().songPathText,
                                std::vector<float>(4500 / kLevelFrameMs, -20.0f));
    EXPECT_TRUE(rig.player.LessonLevelsWanted().empty());
    rig.player.OnCurrentRowChanged(1);
    const std::optional<VoiceComparison> shown = rig.player.CurrentVoiceComparison();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->speaker.soundStartMs, 1000);
    EXPECT_NEAR(static_cast<double>(shown->speaker.LengthMs()), 1000, kLevelFrameMs);
    EXPECT_NEAR(static_cast<double>(shown->learner.LengthMs()), 1000, 2 * kLevelFrameMs);
    rig.player.JoinWithNextLine();
    EXPECT_FALSE(rig.player.CurrentVoiceComparison().has_value()) << "rows renumbered";
}

}  // namespace
}  // namespace vorlan
