// What GetPosition costs on a playing MpvMediaPlayer, and how smoothly it
// moves: the largest step between reads taken every millisecond over 10 s of
// playback, with and without the player's smoothing.
//
// Runs on mpv's null output (real time, no sound) over a 12 s tone made with
// sox. Reported through counters: BM_GetPosition's time is the median cost of
// one call (of 5 repetitions); BM_LargestStep reports largest_step_ms and the
// mean gap between reads, mean_gap_ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/MpvMediaPlayer.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& TonePath() {
    static vorlan::test::TempDir folder;
    static const std::string path = [] {
        const std::string made = folder.File("tone.mp3");
        vorlan::test::MakeToneMp3(made, vorlan::test::ToneSegments({440, 880, 1320}, 4000));
        return made;
    }();
    return path;
}

vorlan::MpvPlayerOptions NullOutput(bool smooth) {
    vorlan::MpvPlayerOptions options;
    options.audioDriver = "null";
    options.smoothPosition = smooth;
    return options;
}

void BM_GetPosition(benchmark::State& state) {
    vorlan::MpvMediaPlayer player(NullOutput(true));
    player.OpenFile(TonePath());
    player.Play(0);
    while (player.GetPosition() < 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.GetPosition());
    }
}
BENCHMARK(BM_GetPosition)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LargestStep(benchmark::State& state) {
    const bool smooth = state.range(0) != 0;
    for (auto _ : state) {
        vorlan::MpvMediaPlayer player(NullOutput(smooth));
        player.OpenFile(TonePath());
        player.Play(0);
        std::int64_t previous = player.GetPosition();
        std::int64_t largest = 0;
        std::int64_t reads = 0;
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (Clock::now() - start < std::chrono::seconds(10)) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const std::int64_t position = player.GetPosition();
            largest = std::max(largest, position - previous);
            previous = position;
            ++reads;
        }
        state.counters["largest_step_ms"] = static_cast<double>(largest);
        state.counters["mean_gap_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() / reads;
    }
}
BENCHMARK(BM_LargestStep)
    ->ArgName("smooth")
    ->Arg(1)
    ->Arg(0)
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
