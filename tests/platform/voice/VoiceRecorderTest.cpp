// The learner's voice through a real sound server: a private PulseAudio
// server whose default input is a microphone that hears a sentence spoken by
// espeak-ng. The recording holds that sentence, as long and as loud as it
// was said; saved, it is a WAV file in the notebook's folder of the day; and
// played back it is heard on the server's output (its monitor recorded) as
// long and as loud, its end reported after it was heard. Without a
// microphone, the reason is given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/media/WavFile.h"
#include "core/study/VoiceComparison.h"
#include "core/study/VoiceTakes.h"
#include "platform/VoiceRecorder.h"
#include "support/CoreApplication.h"
#include "support/PulseRig.h"
#include "support/SpeechLesson.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::int16_t> ToSamples(const test::PcmAudio& audio) {
    std::vector<std::int16_t> samples;
    samples.reserve(audio.samples.size());
    for (const float value : audio.samples) {
        samples.push_back(static_cast<std::int16_t>(
            std::lround(std::clamp(value, -1.0f, 32767.0f / 32768.0f) * 32768.0f)));
    }
    return samples;
}

// The mean power of a curve's frames, in dB: how loud the sound was.
double MeanDb(const LoudnessCurve& curve) {
    double power = 0;
    for (const float db : curve.frameDb) {
        power += std::pow(10.0, db / 10);
    }
    return 10 *
           std::log10(power / static_cast<double>(std::max<std::size_t>(1, curve.frameDb.size())));
}

// Runs the event loop for `ms`, or until `done` says so.
template <typename Done>
void RunFor(int ms, Done done) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !done()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct ReasonCase {
    const char* name;
    enum class Server { None, OnlyTheMonitor, WithMicrophone } server;
    const char* reasonPart;  // empty: recording can start
};

class NoInputReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(NoInputReason, SaysWhyNothingCanBeRecorded) {
    const ReasonCase& c = GetParam();
    test::EnsureCoreApplication();
    test::TempDir nowhere;
    std::optional<test::PulseRig> rig;
    if (c.server == ReasonCase::Server::None) {
        ::setenv("PULSE_SERVER", ("unix:" + nowhere.File("no-server")).c_str(), 1);
    } else {
        rig.emplace();
        rig->UseForThisProcess();
        if (c.server == ReasonCase::Server::WithMicrophone) {
            rig->AddMicrophone();
        }
    }
    VoiceRecorder recorder;
    const std::string reason = recorder.Unavailable();
    if (std::string(c.reasonPart).empty()) {
        EXPECT_EQ(reason, "");
        EXPECT_TRUE(recorder.Start({"lesson.mp3", 0}));
        EXPECT_TRUE(recorder.Stop().has_value());
    } else {
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        EXPECT_FALSE(recorder.Start({"lesson.mp3", 0}));
        EXPECT_FALSE(recorder.IsRecording());
        if (c.server == ReasonCase::Server::None) {
            EXPECT_FALSE(
                recorder.PlayRecording({kVoiceSampleRate, std::vector<std::int16_t>(1600)}, [] {}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoInputReason,
    testing::Values(ReasonCase{"NoSoundServer", ReasonCase::Server::None, "无法连接声音服务器"},
                    ReasonCase{"OnlyTheMonitorOfTheOutput", ReasonCase::Server::OnlyTheMonitor,
                               "只是放音的监听"},
                    ReasonCase{"AMicrophone", ReasonCase::Server::WithMicrophone, ""}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

TEST(VoiceRecorder, RecordsASpokenSentenceSavesItAndPlaysItBack) {
    test::EnsureCoreApplication();
    const test::SpeechLesson said = test::MakeSpeechLesson(
        {"Could you tell me the way to the station, please?"}, {400, 400}, -60);
    const double soundMs = said.soundEndMs[0] - said.soundStartMs[0];
    const LoudnessCurve saidCurve = SoundCurve(ToSamples(said.audio), said.audio.sampleRate);

    test::PulseRig rig;
    rig.UseForThisProcess();
    rig.AddMicrophone(said.audio.sampleRate);
    VoiceRecorder recorder;
    ASSERT_EQ(recorder.Unavailable(), "");

    // The sentence as a learner says it in the pause after the line.
    const LineKey line{"/lessons/lesson.mp3", 3};
    ASSERT_TRUE(recorder.Start(line));
    rig.Say(said.audio);
    RunFor(static_cast<int>(said.audio.LengthMs()) + 200, [] { return false; });
    const std::optional<VoiceTake> take = recorder.Stop();
    ASSERT_TRUE(take.has_value());
    EXPECT_EQ(take->line, line);
    EXPECT_EQ(take->error, "");
    const VoiceRecording& recording = take->recording;
    EXPECT_EQ(recording.sampleRate, kVoiceSampleRate);
    EXPECT_GE(static_cast<double>(recording.LengthMs()), said.audio.LengthMs());
    EXPECT_LE(static_cast<double>(recording.LengthMs()), said.audio.LengthMs() + 220);

    const LoudnessCurve heardCurve = SoundCurve(recording.samples, recording.sampleRate);
    EXPECT_NEAR(static_cast<double>(heardCurve.LengthMs()), soundMs, 40);
    EXPECT_NEAR(MeanDb(heardCurve), MeanDb(saidCurve), 1.0);

    // Beside the speaker's line, the learner's curve starts where theirs
    // does and runs as long.
    SoundLevels saidLevels(said.audio.sampleRate);
    saidLevels.Add(ToSamples(said.audio));
    saidLevels.Finish();
    const VoiceComparison comparison = CompareVoices(
        LineCurve(saidLevels.FrameDb(), 0, static_cast<std::int64_t>(said.audio.LengthMs())),
        heardCurve);
    EXPECT_NEAR(static_cast<double>(comparison.learner.LengthMs()),
                static_cast<double>(comparison.speaker.LengthMs()), 40);

    // Saved into the notebook's folder of the day.
    test::TempDir data;
    VoiceTakes takes;
    takes.Keep(*take);
    std::string error;
    const std::string path =
        takes.Save(line, data.File("记错本"), LocalDateTime{2027, 1, 3, 9, 5}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(path, data.File("记错本/2027年1月3日/lesson-第4句-我的跟读.wav"));
    const WavHeader header = ReadWavHeader(path);
    EXPECT_EQ(header.kind, WavKind::Playable);
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.sampleRate, kVoiceSampleRate);
    EXPECT_EQ(header.LengthMs(), recording.LengthMs());
    EXPECT_EQ(ToSamples(test::ReadWav(path)), recording.samples);

    // Played back: heard on the output, as long and as loud, and its end
    // reported once it has been heard.
    rig.StartRecording();
    bool finished = false;
    const auto started = Clock::now();
    ASSERT_TRUE(recorder.PlayRecording(recording, [&finished] { finished = true; }));
    RunFor(static_cast<int>(recording.LengthMs()) + 3000, [&finished] { return finished; });
    const double finishedAfterMs =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    RunFor(200, [] { return false; });
    const test::PcmAudio output = rig.StopRecording();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(recorder.IsPlaying());
    EXPECT_GE(finishedAfterMs, static_cast<double>(recording.LengthMs()) - 20);
    EXPECT_LE(finishedAfterMs, static_cast<double>(recording.LengthMs()) + 500);
    const LoudnessCurve outputCurve = SoundCurve(ToSamples(output), output.sampleRate);
    EXPECT_NEAR(static_cast<double>(outputCurve.LengthMs()),
                static_cast<double>(heardCurve.LengthMs()), 40);
    EXPECT_NEAR(MeanDb(outputCurve), MeanDb(heardCurve), 1.0);
}

}  // namespace
}  // namespace vorlan
