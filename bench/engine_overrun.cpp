// The repeat engine on the real libmpv (null output, real time), driven by a
// 1 ms precise QTimer as in the window, over a 60 s tone-coded track of 30
// lines with count 2 in "默认":
//   overrun_median_ms, overrun_worst_ms: how far past a line's end playback
//     had run when the engine jumped back to the line's start (one jump per
//     line);
//   cpu_median_percent: the process's CPU time (all threads, mpv's included)
//     as a percentage of one core, per second of playback, median over the
//     first 30 s;
//   ticks_per_second: how often the tick really ran.
// BM_EngineOverrunAtSpeed does the same with the speed played in real time
// (the speed menu's item checked) at the speed box's -50, +0 (the item
// unchecked) and +100, that is at 0.5, 1 and 2; its overruns are in the
// media's milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/text/Text.h"
#include "platform/MpvMediaPlayer.h"
#include "support/Figures.h"
#include "support/PassThroughMedia.h"
#include "support/PlayerRig.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 30;
constexpr int kLineMs = 2000;
// The last line's tone runs half a second past 60 s, so that its end (the
// length in whole seconds) lies inside the media.
constexpr int kLastSegmentMs = 2500;

// Passes every call to the real player; at each jump back, notes how far
// playback stands past the current line's end.
class MeasuringOutput : public vorlan::test::PassThroughMedia {
  public:
    explicit MeasuringOutput(vorlan::MpvMediaPlayer& mpv) : PassThroughMedia(mpv) {}

    const vorlan::Player* player = nullptr;  // set once measuring starts
    bool stopped = false;
    std::vector<double> overrunsMs;

    bool Play(std::int64_t ms) override {
        if (player != nullptr && ms >= 0) {
            overrunsMs.push_back(static_cast<double>(GetPosition()) -
                                 vorlan::TextToNumber(player->GetStateFields().lineEndText));
        }
        return PassThroughMedia::Play(ms);
    }
    bool Stop() override {
        stopped = player != nullptr;
        return PassThroughMedia::Stop();
    }
};

std::string MakeTrack(const vorlan::test::TempDir& dir) {
    const std::vector<double> frequencies = vorlan::test::ToneFrequencies(kLines);
    std::vector<vorlan::test::ToneSegment> segments;
    std::ofstream lrc(dir.File("track.lrc"), std::ios::binary);
    for (int line = 0; line < kLines; ++line) {
        segments.push_back({frequencies[static_cast<std::size_t>(line)],
                            line + 1 < kLines ? kLineMs : kLastSegmentMs});
        const int seconds = line * kLineMs / 1000;
        lrc << "[00:" << (seconds < 10 ? "0" : "") << seconds << ".00]line " << line + 1 << "\r\n";
    }
    const std::string track = dir.File("track.mp3");
    vorlan::test::MakeToneMp3(track, segments);
    return track;
}

// One run over the track per iteration; with `speedText`, that speed of the
// speed box is played in real time.
void MeasureOverrun(benchmark::State& state, const char* speedText) {
    vorlan::test::TempDir dir;
    const std::string track = MakeTrack(dir);
    for (auto _ : state) {
        vorlan::MpvPlayerOptions options;
        options.audioDriver = "null";
        vorlan::MpvMediaPlayer mpv(options);
        vorlan::test::PlayerRigWith<MeasuringOutput> rig(dir.Path(), mpv);
        MeasuringOutput& output = rig.media;
        vorlan::Player& player = rig.player;
        rig.SetRepeat("2");
        if (speedText != nullptr) {
            player.ChooseSpeed(speedText);
            player.SetRealTimeSpeed(true);
        }
        player.AddPlaylistEntry(track);
        player.PlaylistRowDoubleClicked(0);
        output.player = &player;

        long ticks = 0;
        QTimer tickTimer;
        tickTimer.setTimerType(Qt::PreciseTimer);
        tickTimer.setInterval(1);
        QObject::connect(&tickTimer, &QTimer::timeout, [&] {
            if (player.GetStateFields().playbackTimerPeriod == 1) {
                player.PlaybackTick();
                ++ticks;
            }
            if (output.stopped) {
                QCoreApplication::quit();
            }
        });

        std::vector<double> cpuPercent;
        double lastCpu = vorlan::test::ProcessCpuSeconds();
        Clock::time_point lastWall = Clock::now();
        const Clock::time_point start = lastWall;
        QTimer cpuTimer;
        cpuTimer.setInterval(1000);
        QObject::connect(&cpuTimer, &QTimer::timeout, [&] {
            const double cpu = vorlan::test::ProcessCpuSeconds();
            const Clock::time_point wall = Clock::now();
            if (cpuPercent.size() < 30) {
                cpuPercent.push_back(100.0 * (cpu - lastCpu) /
                                     std::chrono::duration<double>(wall - lastWall).count());
            }
            lastCpu = cpu;
            lastWall = wall;
        });

        tickTimer.start();
        cpuTimer.start();
        QCoreApplication::exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        state.counters["overrun_median_ms"] = vorlan::test::Median(output.overrunsMs);
        state.counters["overrun_worst_ms"] = vorlan::test::Largest(output.overrunsMs);
        state.counters["jumps"] = static_cast<double>(output.overrunsMs.size());
        state.counters["cpu_median_percent"] = vorlan::test::Median(cpuPercent);
        state.counters["ticks_per_second"] = static_cast<double>(ticks) / seconds;
    }
}

void BM_EngineOverrun(benchmark::State& state) {
    MeasureOverrun(state, nullptr);
}
BENCHMARK(BM_EngineOverrun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The argument: the speed in percent.
void BM_EngineOverrunAtSpeed(benchmark::State& state) {
    const std::int64_t percent = state.range(0);
    MeasureOverrun(state, percent == 50 ? "-50" : percent == 200 ? "+100" : nullptr);
    state.counters["speed"] = static_cast<double>(percent) / 100.0;
}
BENCHMARK(BM_EngineOverrunAtSpeed)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // As in the program: the application exists before the player.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
