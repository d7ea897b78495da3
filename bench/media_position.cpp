// What GetPosition costs on a playing MpvMediaPlayer, and how smoothly it
// moves: the largest step between reads taken every millisecond over 10 s of
// playback, with and without the player's smoothing.
//
// Runs on mpv's null output (real time, no sound) over a 12 s tone made with
// sox and lame. BM_GetPosition's time is the cost of one call in a tight loop
// (median of 5 repetitions); BM_GetPositionPerTick times single calls at the
// engine's pace. BM_LargestStep reports through counters: largest_step_ms, the
// largest step between two successive reads; largest_on_time_step_ms, the
// same over the reads that came on time (at most 2 ms after the one before);
// median_moving_step_ms, the median of the steps that moved at all;
// largest_step_beyond_gap_ms, the
// largest amount by which a step exceeded the time between its two reads (a
// reader that is itself late sees the position move by that lateness, which
// is no jump); and the mean and largest time between reads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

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

// The cost of each read at the engine's pace, one per millisecond over 5 s, so
// that the reads that take mpv's events (one every 20 to 50 ms) are counted
// as often as they occur: median, 99th percentile and largest, in µs.
void BM_GetPositionPerTick(benchmark::State& state) {
    for (auto _ : state) {
        vorlan::MpvMediaPlayer player(NullOutput(true));
        player.OpenFile(TonePath());
        player.Play(0);
        std::vector<double> costs;
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (next - start < std::chrono::seconds(5)) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const Clock::time_point before = Clock::now();
            benchmark::DoNotOptimize(player.GetPosition());
            costs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        }
        std::sort(costs.begin(), costs.end());
        state.counters["median_us"] = costs[costs.size() / 2];
        state.counters["p99_us"] = costs[costs.size() * 99 / 100];
        state.counters["max_us"] = costs.back();
    }
}
BENCHMARK(BM_GetPositionPerTick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two reads this close together came on time.
constexpr double kOnTimeGapMs = 2.0;

void BM_LargestStep(benchmark::State& state) {
    const bool smooth = state.range(0) != 0;
    for (auto _ : state) {
        vorlan::MpvMediaPlayer player(NullOutput(smooth));
        player.OpenFile(TonePath());
        player.Play(0);
        // Each read is bracketed by the clock: the time between the start of
        // one read and the end of the next bounds the time that can have
        // passed between the two positions, even if the process is held up
        // in between.
        Clock::time_point previousStart = Clock::now();
        std::int64_t previous = player.GetPosition();
        std::int64_t largestStep = 0;
        std::int64_t largestOnTimeStep = 0;
        double largestExcessMs = 0;
        double largestGapMs = 0;
        std::int64_t reads = 0;
        std::vector<std::int64_t> movingSteps;
        const Clock::time_point start = previousStart;
        Clock::time_point next = start;
        while (previousStart - start < std::chrono::seconds(10)) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const Clock::time_point readStart = Clock::now();
            const std::int64_t position = player.GetPosition();
            const double gapMs =
                std::chrono::duration<double, std::milli>(Clock::now() - previousStart).count();
            const std::int64_t step = position - previous;
            largestStep = std::max(largestStep, step);
            if (step > 0) {
                movingSteps.push_back(step);
            }
            if (gapMs <= kOnTimeGapMs) {
                largestOnTimeStep = std::max(largestOnTimeStep, step);
            }
            largestExcessMs = std::max(largestExcessMs, static_cast<double>(step) - gapMs);
            largestGapMs = std::max(largestGapMs, gapMs);
            previous = position;
            previousStart = readStart;
            ++reads;
        }
        state.counters["largest_step_ms"] = static_cast<double>(largestStep);
        state.counters["largest_on_time_step_ms"] = static_cast<double>(largestOnTimeStep);
        state.counters["largest_step_beyond_gap_ms"] = largestExcessMs;
        state.counters["largest_gap_ms"] = largestGapMs;
        if (!movingSteps.empty()) {
            std::nth_element(movingSteps.begin(), movingSteps.begin() + movingSteps.size() / 2,
                             movingSteps.end());
            state.counters["median_moving_step_ms"] =
                static_cast<double>(movingSteps[movingSteps.size() / 2]);
        }
        state.counters["mean_gap_ms"] =
            std::chrono::duration<double, std::milli>(previousStart - start).count() / reads;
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
