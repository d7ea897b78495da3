// What a conversion program's output costs the window's thread while it
// runs: the share of a core that the thread running the event loop uses, from
// the start of the run to its end, for a program that prints without pause
// (`yes` for 3 s, the worst a program can do) and for LAME decoding a
// ten-minute MP3 (it prints its progress many times a second).
//
// The CPU time is the thread's as the scheduler counts it
// (CLOCK_THREAD_CPUTIME_ID); each run is one iteration, the median of 5 is
// reported as cpu_percent (the goal: under 5).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/speed/ConversionPlan.h"
#include "platform/ToolRunner.h"
#include "support/CoreApplication.h"
#include "support/Figures.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

// Runs `command` to its end under an event loop; sets the iteration's time to
// the run's wall time and cpu_percent to the thread's share of a core.
void RunMeasured(benchmark::State& state, const std::string& dataDir,
                 const vorlan::ToolCommand& command) {
    vorlan::test::EnsureCoreApplication();
    double cpuPercent = 0;
    for (auto _ : state) {
        QEventLoop loop;
        vorlan::ToolRunner tools(dataDir, {[](const vorlan::ToolProgress&) {},
                                           [&loop](const vorlan::ToolOutcome&) { loop.quit(); }});
        QElapsedTimer clock;
        const double before = vorlan::test::ThreadCpuSeconds();
        clock.start();
        tools.Start(command);
        loop.exec();
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = vorlan::test::ThreadCpuSeconds() - before;
        state.SetIterationTime(wall);
        cpuPercent = 100 * cpu / wall;
    }
    state.counters["cpu_percent"] = cpuPercent;
}

void BM_ProgramPrintingWithoutPause(benchmark::State& state) {
    const vorlan::test::TempDir data;
    const std::string folder = data.File("Encoder");
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/printer";
    std::ofstream(program) << "#!/bin/sh\ntimeout 3 yes 'Frame#  1234/99999  128 kbps' >&2\n"
                              "exit 0\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    vorlan::ToolCommand command;
    command.program = "printer";
    command.folder = "Encoder";
    command.arguments = {data.File("in.mp3"), data.File("out.wav")};
    command.outputArgument = 1;
    RunMeasured(state, data.Path(), command);
}
BENCHMARK(BM_ProgramPrintingWithoutPause)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LameDecoding(benchmark::State& state) {
    const vorlan::test::TempDir data;
    const std::string mp3 = data.File("lesson.mp3");
    vorlan::test::MakeToneMp3(
        mp3, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(60), 10'000));
    RunMeasured(state, data.Path(),
                vorlan::DecodeCommand(vorlan::kDecoders[0], mp3, data.File("lesson.wav")));
}
BENCHMARK(BM_LameDecoding)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
