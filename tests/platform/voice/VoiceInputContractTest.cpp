// The contract of VoiceInput as one table of cases, run on both: the real
// recorder over a private PulseAudio server whose default input is a
// microphone the test speaks into (a pipe source at 44.1 kHz, which the
// server converts to the recorder's rate), and the fake of the Player's
// tests (its clock moved by hand). Whatever one records or plays in a case,
// the other does too, within the real one's few tens of milliseconds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/study/VoiceComparison.h"
#include "platform/VoiceRecorder.h"
#include "support/CoreApplication.h"
#include "support/FakeVoiceInput.h"
#include "support/PulseRig.h"

namespace vorlan {
namespace {

constexpr double kToneHz = 440;
constexpr double kToneAmplitude = 0.5;
// The limit of a recording in the cases: short, so that a case reaches it.
constexpr std::int64_t kCaseLimitMs = 700;

// `ms` of a sine of kToneHz at kToneAmplitude, at `sampleRate`.
std::vector<float> Tone(int ms, int sampleRate) {
    std::vector<float> samples(static_cast<std::size_t>(ms) * sampleRate / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<float>(kToneAmplitude * std::sin(2 * M_PI * kToneHz * i / sampleRate));
    }
    return samples;
}

// One input under test, its microphone and its clock.
class Rig {
  public:
    virtual ~Rig() = default;
    virtual VoiceInput& Input() = 0;
    // The microphone hears the tone for `ms` from now on.
    virtual void SayTone(int ms) = 0;
    // Lets `ms` pass, Finished running as it comes.
    virtual void Wait(int ms) = 0;
    // How much shorter (and longer) than the time between Start and Stop a
    // recording may be: the real input's start and the part on its way.
    virtual double ShorterMs() const = 0;
    virtual double LongerMs() const = 0;
};

class RealRig : public Rig {
  public:
    explicit RealRig(bool microphone) {
        test::EnsureCoreApplication();
        pulse_.UseForThisProcess();
        if (microphone) {
            pulse_.AddMicrophone();
        }
        VoiceRecorderOptions options;
        options.maxMs = kCaseLimitMs;
        recorder_ = std::make_unique<VoiceRecorder>(options);
    }
    VoiceInput& Input() override { return *recorder_; }
    void SayTone(int ms) override {
        pulse_.Say({test::PulseRig::kSampleRate, Tone(ms, test::PulseRig::kSampleRate)});
    }
    void Wait(int ms) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    double ShorterMs() const override { return 150; }
    double LongerMs() const override { return 50; }

  private:
    test::PulseRig pulse_;
    std::unique_ptr<VoiceRecorder> recorder_;
};

class FakeRig : public Rig {
  public:
    explicit FakeRig(bool microphone) : input_(kCaseLimitMs) {
        if (!microphone) {
            input_.unavailable = "没有录音设备";
        }
    }
    VoiceInput& Input() override { return input_; }
    void SayTone(int ms) override {
        std::vector<std::int16_t> samples;
        for (const float value : Tone(ms, kVoiceSampleRate)) {
            samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767)));
        }
        input_.Say(samples);
    }
    void Wait(int ms) override { input_.Advance(ms); }
    double ShorterMs() const override { return 0; }
    double LongerMs() const override { return 0; }

  private:
    test::FakeVoiceInput input_;
};

enum class Op {
    Start,         // row `value`; `expect` says whether it starts
    Say,           // the tone for `value` ms
    Wait,          // `value` ms
    Stop,          // `expect`: a take comes; `value`: its row; `lengthMs`: its length
                   // (the time since Start); `toneMs`: the tone in it (0: none)
    PlayLast,      // the last take; `expect` says whether it plays; `value` tags it
    PlayNothing,   // a recording without samples; `expect` says whether it plays
    StopPlayback,  //
    Recording,     // `expect`: IsRecording
    Playing,       // `expect`: IsPlaying
    Finished,      // `value`: the tags whose Finished ran, in order, as digits
};

struct Step {
    Op op;
    int value = 0;
    bool expect = true;
    double lengthMs = 0;
    double toneMs = 0;
};

struct ContractCase {
    const char* name;
    bool microphone;
    std::vector<Step> steps;
};

std::string Describe(const Step& step, std::size_t index) {
    return "step " + std::to_string(index) + " (op " + std::to_string(static_cast<int>(step.op)) +
           ")";
}

void RunCase(Rig& rig, const ContractCase& c) {
    VoiceInput& input = rig.Input();
    std::optional<VoiceTake> last;
    std::string finished;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(Describe(step, i));
        switch (step.op) {
            case Op::Start:
                EXPECT_EQ(input.Start({"lesson.mp3", step.value}), step.expect);
                break;
            case Op::Say:
                rig.SayTone(step.value);
                break;
            case Op::Wait:
                rig.Wait(step.value);
                break;
            case Op::Stop: {
                std::optional<VoiceTake> take = input.Stop();
                ASSERT_EQ(take.has_value(), step.expect);
                if (!take) {
                    break;
                }
                EXPECT_EQ(take->line, (LineKey{"lesson.mp3", step.value}));
                EXPECT_EQ(take->error, "");
                EXPECT_EQ(take->recording.sampleRate, kVoiceSampleRate);
                const double lengthMs = static_cast<double>(take->recording.LengthMs());
                EXPECT_GE(lengthMs, step.lengthMs - rig.ShorterMs());
                EXPECT_LE(lengthMs, step.lengthMs + rig.LongerMs());
                const LoudnessCurve curve =
                    SoundCurve(take->recording.samples, take->recording.sampleRate);
                if (step.toneMs == 0) {
                    EXPECT_TRUE(curve.frameDb.empty());
                } else {
                    EXPECT_NEAR(static_cast<double>(curve.LengthMs()), step.toneMs, 30);
                    // The tone's level: a sine of amplitude a is 20 log(a / √2) dBFS.
                    const double expectedDb = 20 * std::log10(kToneAmplitude / std::sqrt(2.0));
                    ASSERT_GT(curve.frameDb.size(), 4u);
                    EXPECT_NEAR(curve.frameDb[curve.frameDb.size() / 2], expectedDb, 1.0);
                }
                last = std::move(take);
                break;
            }
            case Op::PlayLast: {
                ASSERT_TRUE(last.has_value());
                const char tag = static_cast<char>('0' + step.value);
                EXPECT_EQ(
                    input.PlayRecording(last->recording, [&finished, tag] { finished += tag; }),
                    step.expect);
                break;
            }
            case Op::PlayNothing:
                EXPECT_EQ(
                    input.PlayRecording({kVoiceSampleRate, {}}, [&finished] { finished += 'x'; }),
                    step.expect);
                break;
            case Op::StopPlayback:
                input.StopPlayback();
                break;
            case Op::Recording:
                EXPECT_EQ(input.IsRecording(), step.expect);
                break;
            case Op::Playing:
                EXPECT_EQ(input.IsPlaying(), step.expect);
                break;
            case Op::Finished:
                EXPECT_EQ(finished, step.value == 0 ? "" : std::to_string(step.value));
                break;
        }
    }
}

const std::vector<ContractCase>& Cases() {
    static const std::vector<ContractCase> cases = {
        {"AToneSaidBetweenStartAndStop",
         true,
         {{Op::Recording, 0, false},
          {Op::Start, 3},
          {Op::Recording},
          {Op::Wait, 150},
          {Op::Say, 300},
          {Op::Wait, 500},
          {Op::Stop, 3, true, 650, 300},
          {Op::Recording, 0, false}}},
        {"SilenceRecordsNoSound",
         true,
         {{Op::Start, 1}, {Op::Wait, 400}, {Op::Stop, 1, true, 400, 0}}},
        {"StopWithoutStartGivesNothing",
         true,
         {{Op::Stop, 0, false},
          {Op::Start, 2},
          {Op::Wait, 300},
          {Op::Stop, 2, true, 300},
          {Op::Stop, 0, false}}},
        {"ASecondStartIsRefusedAndTheFirstGoesOn",
         true,
         {{Op::Start, 1},
          {Op::Wait, 200},
          {Op::Start, 2, false},
          {Op::Recording},
          {Op::Wait, 300},
          {Op::Stop, 1, true, 500}}},
        {"ARecordingStopsGrowingAtItsLimit",
         true,
         {{Op::Start, 4},
          {Op::Wait, 100},
          {Op::Say, 300},
          {Op::Wait, 1200},
          {Op::Recording},
          {Op::Stop, 4, true, kCaseLimitMs, 300}}},
        {"APlaybackEndsOnceWhenPlayedOut",
         true,
         {{Op::Start, 0},
          {Op::Wait, 100},
          {Op::Say, 300},
          {Op::Wait, 500},
          {Op::Stop, 0, true, 600, 300},
          {Op::PlayLast, 1},
          {Op::Playing},
          {Op::Wait, 350},
          {Op::Finished, 0},
          {Op::Playing},
          {Op::Wait, 700},
          {Op::Finished, 1},
          {Op::Playing, 0, false},
          {Op::Wait, 300},
          {Op::Finished, 1}}},
        {"AStoppedPlaybackNeverFinishes",
         true,
         {{Op::Start, 0},
          {Op::Wait, 500},
          {Op::Stop, 0, true, 500},
          {Op::PlayLast, 1},
          {Op::Wait, 100},
          {Op::StopPlayback},
          {Op::Playing, 0, false},
          {Op::Wait, 800},
          {Op::Finished, 0}}},
        {"ANewPlaybackTakesThePlaceOfTheOld",
         true,
         {{Op::Start, 0},
          {Op::Wait, 500},
          {Op::Stop, 0, true, 500},
          {Op::PlayLast, 1},
          {Op::Wait, 100},
          {Op::PlayLast, 2},
          {Op::Wait, 1000},
          {Op::Finished, 2},
          {Op::Playing, 0, false}}},
        {"ARecordingWithoutSamplesIsNotPlayed",
         true,
         {{Op::PlayNothing, 0, false},
          {Op::Playing, 0, false},
          {Op::Wait, 200},
          {Op::Finished, 0}}},
        {"WithoutAMicrophoneNothingStarts",
         false,
         {{Op::Start, 1, false}, {Op::Recording, 0, false}, {Op::Wait, 200}, {Op::Stop, 0, false}}},
    };
    return cases;
}

class VoiceInputContract : public testing::TestWithParam<std::tuple<bool, ContractCase>> {};

TEST_P(VoiceInputContract, BehavesAsTheContractSays) {
    const auto& [real, c] = GetParam();
    std::unique_ptr<Rig> rig;
    if (real) {
        rig = std::make_unique<RealRig>(c.microphone);
    } else {
        rig = std::make_unique<FakeRig>(c.microphone);
    }
    EXPECT_EQ(rig->Input().Unavailable().empty(), c.microphone);
    RunCase(*rig, c);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceInputContract,
                         testing::Combine(testing::Bool(), testing::ValuesIn(Cases())),
                         [](const testing::TestParamInfo<VoiceInputContract::ParamType>& info) {
                             return std::string(std::get<0>(info.param) ? "Real_" : "Fake_") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace vorlan
