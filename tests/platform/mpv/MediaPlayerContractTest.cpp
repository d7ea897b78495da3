// The contract of MediaPlayer as one table of cases, run on both players: the
// real one over libmpv (null output, real time, a real tone file) and the
// virtual one of the engine's tests and the simulator (its clock moved by
// hand, checking the files it opens). Whatever one does in a state, the
// other does too, so that what the core tests see on the virtual player is
// what the learner gets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/media/MediaPlayer.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "platform/MpvMediaPlayer.h"
#include "support/CoreApplication.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

constexpr std::int64_t kLengthMs = 1990;

// The files a case opens, made once for the whole program.
struct Files {
    test::TempDir folder;
    std::string tone = folder.File("tone.wav");
    std::string missing = folder.File("missing.mp3");
    std::string text = folder.File("notes.mp3");
    std::string empty = folder.File("empty.mp3");
};

const Files& TestFiles() {
    static const Files* files = [] {
        auto* made = new Files;
        const std::vector<double> pitches = test::ToneFrequencies(2);
        test::MakeToneWav(made->tone, {{pitches[0], 1000}, {pitches[1], 990}});
        std::ofstream(made->text, std::ios::binary) << "[00:00.00]not a sound\r\n";
        std::ofstream(made->empty, std::ios::binary);
        return made;
    }();
    return *files;
}

// One player under test and its clock.
class Rig {
  public:
    virtual ~Rig() = default;
    virtual MediaPlayer& Player() = 0;
    // Lets `ms` of playback time pass.
    virtual void Wait(std::int64_t ms) = 0;
    // The rig's clock, in ms: the playback time that has passed.
    virtual double NowMs() = 0;
};

class MpvRig : public Rig {
  public:
    MpvRig() {
        test::EnsureCoreApplication();
        MpvPlayerOptions options;
        options.audioDriver = "null";
        player_ = std::make_unique<MpvMediaPlayer>(options);
    }
    MediaPlayer& Player() override { return *player_; }
    void Wait(std::int64_t ms) override {
        // Reading the position takes mpv's events, as the engine's ticks do.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            player_->GetPosition();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    double NowMs() override {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

  private:
    std::unique_ptr<MpvMediaPlayer> player_;
};

class VirtualRig : public Rig {
  public:
    VirtualRig() {
        player_.SetMediaLengthMs(kLengthMs);
        player_.CheckFiles(true);
    }
    MediaPlayer& Player() override { return player_; }
    void Wait(std::int64_t ms) override {
        player_.Advance(ms);
        waitedMs_ += ms;
    }
    double NowMs() override { return static_cast<double>(waitedMs_); }

  private:
    VirtualMediaPlayer player_;
    std::int64_t waitedMs_ = 0;
};

enum class Op {
    OpenTone,
    OpenMissing,
    OpenText,
    OpenEmpty,
    Close,
    Play,
    TogglePause,
    Stop,
    Wait,
    Speed
};

struct Step {
    Op op;
    std::int64_t ms = 0;  // Play: the position; Wait: the time; Speed: the speed in %
};

enum class Position {
    Exact,   // reads `positionMs`
    Stands,  // reads what it read right after the last call, after a wait
    Runs,    // has moved on since the last call, over a wait
    // moves on, over the last wait, by the time passed times `positionMs` /
    // 100, the speed
    RunsAtSpeed,
};

struct ContractCase {
    const char* name;
    std::vector<Step> steps;
    bool result;  // what the last call (not a wait) gave
    Position position;
    std::int64_t positionMs;
    std::int64_t length;  // GetLength, whole seconds
    bool atEnd;
};

constexpr std::int64_t kLength = kLengthMs / 1000;

// Each case ends with a wait of 300 ms, long enough for anything started by
// mistake to have moved the position.
const ContractCase kCases[] = {
    // Ready after OpenFile: a pause toggle starts nothing, once or twice.
    {"TogglePauseAfterOpen",
     {{Op::OpenTone}, {Op::TogglePause}},
     false,
     Position::Exact,
     0,
     kLength,
     false},
    {"TogglePauseTwiceAfterOpen",
     {{Op::OpenTone}, {Op::TogglePause}, {Op::TogglePause}},
     false,
     Position::Exact,
     0,
     kLength,
     false},
    // Ready after Stop, also after a pause or at the end.
    {"TogglePauseAfterStop",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::Wait, 100}, {Op::Stop}, {Op::TogglePause}},
     false,
     Position::Exact,
     0,
     kLength,
     false},
    {"TogglePauseAfterPauseAndStop",
     {{Op::OpenTone},
      {Op::Play, 500},
      {Op::TogglePause},
      {Op::Stop},
      {Op::TogglePause},
      {Op::TogglePause}},
     false,
     Position::Exact,
     0,
     kLength,
     false},
    {"TogglePauseAfterTheEndAndStop",
     {{Op::OpenTone}, {Op::Play, 5000}, {Op::Stop}, {Op::TogglePause}},
     false,
     Position::Exact,
     0,
     kLength,
     false},
    {"StopReturnsToZero",
     {{Op::OpenTone}, {Op::Play, 1000}, {Op::Wait, 100}, {Op::Stop}},
     true,
     Position::Exact,
     0,
     kLength,
     false},
    // Closed: nothing to toggle, stop or play.
    {"TogglePauseAfterClose",
     {{Op::OpenTone}, {Op::Play, 0}, {Op::Close}, {Op::TogglePause}},
     false,
     Position::Exact,
     -1,
     0,
     false},
    {"StopWithNothingOpen", {{Op::Stop}}, false, Position::Exact, -1, 0, false},
    {"PlayWithNothingOpen", {{Op::Play, 0}}, false, Position::Exact, -1, 0, false},
    // Playing: the first toggle pauses where it stands, the next resumes.
    {"TogglePausePauses",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::Wait, 50}, {Op::TogglePause}},
     true,
     Position::Stands,
     0,
     kLength,
     false},
    {"SecondTogglePauseResumes",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::Wait, 50}, {Op::TogglePause}, {Op::TogglePause}},
     true,
     Position::Runs,
     0,
     kLength,
     false},
    {"PlayClearsThePause",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::TogglePause}, {Op::Play, 200}},
     true,
     Position::Runs,
     0,
     kLength,
     false},
    {"ResumeGoesOnAfterAPause",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::TogglePause}, {Op::Play, -1}},
     true,
     Position::Runs,
     0,
     kLength,
     false},
    {"PlayingBeforeTheEndIsNotAtTheEnd",
     {{Op::OpenTone}, {Op::Play, 0}},
     true,
     Position::Runs,
     0,
     kLength,
     false},
    // The end: played to it, or sent to or beyond it; the position reads
    // the full length there, so that its whole seconds equal GetLength.
    {"PlayedToTheEnd",
     {{Op::OpenTone}, {Op::Play, kLengthMs - 150}, {Op::Wait, 700}},
     true,
     Position::Exact,
     kLengthMs,
     kLength,
     true},
    {"PlayAtTheLength",
     {{Op::OpenTone}, {Op::Play, kLengthMs}},
     true,
     Position::Exact,
     kLengthMs,
     kLength,
     true},
    {"PlayPastTheEnd",
     {{Op::OpenTone}, {Op::Play, kLengthMs + 3000}},
     true,
     Position::Exact,
     kLengthMs,
     kLength,
     true},
    {"PlayBackFromPastTheEnd",
     {{Op::OpenTone}, {Op::Play, kLengthMs + 3000}, {Op::Wait, 100}, {Op::Play, 500}},
     true,
     Position::Runs,
     0,
     kLength,
     false},
    {"PausedAtTheEndStaysThere",
     {{Op::OpenTone}, {Op::Play, kLengthMs + 3000}, {Op::TogglePause}, {Op::TogglePause}},
     true,
     Position::Exact,
     kLengthMs,
     kLength,
     true},
    // Files that cannot be played are not opened, and the file held before
    // is closed all the same.
    {"MissingFile", {{Op::OpenMissing}}, false, Position::Exact, -1, 0, false},
    {"TextFile", {{Op::OpenText}}, false, Position::Exact, -1, 0, false},
    {"EmptyFile", {{Op::OpenEmpty}}, false, Position::Exact, -1, 0, false},
    {"FailedOpenClosesTheFileHeld",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::OpenMissing}},
     false,
     Position::Exact,
     -1,
     0,
     false},
    {"OpenIsReadyAtZero", {{Op::OpenTone}}, true, Position::Exact, 0, kLength, false},
    // The speed: heard, without a seek, once the sound on its way has played;
    // a setting of the player that outlasts the file and every state.
    {"FasterRunsFaster",
     {{Op::OpenTone}, {Op::Play, 0}, {Op::Wait, 50}, {Op::Speed, 200}, {Op::Wait, 600}},
     true,
     Position::RunsAtSpeed,
     200,
     kLength,
     false},
    {"SlowerRunsSlower",
     {{Op::OpenTone}, {Op::Play, 200}, {Op::Wait, 100}, {Op::Speed, 50}, {Op::Wait, 600}},
     true,
     Position::RunsAtSpeed,
     50,
     kLength,
     false},
    {"SpeedOutlastsTheFile",
     {{Op::Speed, 130},
      {Op::OpenTone},
      {Op::Play, 0},
      {Op::Wait, 100},
      {Op::Close},
      {Op::OpenTone},
      {Op::Play, 100},
      {Op::Wait, 100},
      {Op::TogglePause},
      {Op::TogglePause}},
     true,
     Position::RunsAtSpeed,
     130,
     kLength,
     false},
    {"SpeedWhilePausedStandsStill",
     {{Op::OpenTone}, {Op::Play, 500}, {Op::Wait, 100}, {Op::TogglePause}, {Op::Speed, 200}},
     true,
     Position::Stands,
     0,
     kLength,
     false},
    {"SpeedOnAReadyFileStartsNothing",
     {{Op::OpenTone}, {Op::Speed, 200}},
     true,
     Position::Exact,
     0,
     kLength,
     false},
    {"SpeedWithNothingOpen", {{Op::Speed, 200}}, false, Position::Exact, -1, 0, false},
    {"PlayedToTheEndAtSpeed",
     {{Op::OpenTone}, {Op::Speed, 200}, {Op::Play, kLengthMs - 300}, {Op::Wait, 700}},
     true,
     Position::Exact,
     kLengthMs,
     kLength,
     true},
};

enum class Kind { Mpv, Virtual };

struct Param {
    Kind kind;
    ContractCase contract;
};

class MediaPlayerContractTest : public ::testing::TestWithParam<Param> {};

TEST_P(MediaPlayerContractTest, KeepsTheContract) {
    const Files& files = TestFiles();
    const ContractCase& c = GetParam().contract;
    std::unique_ptr<Rig> rig;
    if (GetParam().kind == Kind::Mpv) {
        rig = std::make_unique<MpvRig>();
    } else {
        rig = std::make_unique<VirtualRig>();
    }
    MediaPlayer& player = rig->Player();

    bool result = false;
    std::int64_t afterLastCall = 0;
    for (const Step& step : c.steps) {
        switch (step.op) {
            case Op::OpenTone:
                result = player.OpenFile(files.tone);
                break;
            case Op::OpenMissing:
                result = player.OpenFile(files.missing);
                break;
            case Op::OpenText:
                result = player.OpenFile(files.text);
                break;
            case Op::OpenEmpty:
                result = player.OpenFile(files.empty);
                break;
            case Op::Close:
                result = player.Close();
                break;
            case Op::Play:
                result = player.Play(step.ms);
                break;
            case Op::TogglePause:
                result = player.TogglePause();
                break;
            case Op::Stop:
                result = player.Stop();
                break;
            case Op::Wait:
                rig->Wait(step.ms);
                continue;
            case Op::Speed:
                // No result: the last call's stands.
                player.SetSpeed(static_cast<double>(step.ms) / 100.0);
                break;
        }
        afterLastCall = player.GetPosition();
    }
    const std::int64_t beforeLastWait = player.GetPosition();
    const double lastWaitFromMs = rig->NowMs();
    rig->Wait(300);

    EXPECT_EQ(result, c.result);
    const std::int64_t position = player.GetPosition();
    switch (c.position) {
        case Position::Exact:
            EXPECT_EQ(position, c.positionMs);
            break;
        case Position::Stands:
            EXPECT_EQ(position, afterLastCall);
            break;
        case Position::Runs:
            EXPECT_GT(position, afterLastCall);
            break;
        case Position::RunsAtSpeed: {
            const double expected =
                (rig->NowMs() - lastWaitFromMs) * static_cast<double>(c.positionMs) / 100.0;
            // The real player's position follows mpv's reports, each known
            // to within the spacing of the reads.
            EXPECT_NEAR(static_cast<double>(position - beforeLastWait), expected,
                        expected * 0.1 + 20);
            break;
        }
    }
    EXPECT_EQ(player.GetLength(), c.length);
    // The exact length (1990 ms) wherever the whole seconds are had.
    EXPECT_EQ(player.GetLengthMs(), c.length == kLength ? kLengthMs : 0);
    EXPECT_EQ(player.IsAtEnd(), c.atEnd);
    if (c.atEnd) {
        EXPECT_EQ(position / 1000, player.GetLength()) << "the end test must fire";
    }
}

std::vector<Param> Params() {
    std::vector<Param> params;
    for (Kind kind : {Kind::Mpv, Kind::Virtual}) {
        for (const ContractCase& c : kCases) {
            params.push_back({kind, c});
        }
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Players, MediaPlayerContractTest, ::testing::ValuesIn(Params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.kind == Kind::Mpv ? "Mpv_"
                                                                             : "Virtual_") +
                                    info.param.contract.name;
                         });

}  // namespace
}  // namespace vorlan
