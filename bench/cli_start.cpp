// How long vorlan-cli takes for a text command, start-up included: `lrc` of
// an empty file, beside the start of a program that does nothing (/bin/true)
// in the same run, and `lines` of a short lesson beside it, which loads the
// sound decoder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// The wall-clock milliseconds of one run of `argv`, output to /dev/null.
double RunMs(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    std::vector<std::string> copy = words;
    for (std::string& word : copy) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double MedianMs(const std::vector<std::string>& words, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(RunMs(words));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Argument 0: `lrc` of an empty file; 1: `lines` of the demonstration
// lesson.
void BM_CliBesideAProgramThatDoesNothing(benchmark::State& state) {
    vorlan::test::TempDir dir;
    const std::string empty = dir.File("empty.lrc");
    vorlan::WriteFileAtomic(empty, "");
    const bool lines = state.range(0) == 1;
    const std::vector<std::string> command =
        lines ? std::vector<std::string>{VORLAN_CLI, "lines", VORLAN_DEMO_LESSON}
              : std::vector<std::string>{VORLAN_CLI, "lrc", empty};
    double cliMs = 0;
    double trueMs = 0;
    for (auto _ : state) {
        cliMs = MedianMs(command, 21);
        trueMs = MedianMs({"/bin/true"}, 21);
    }
    state.counters["cli_ms"] = cliMs;
    state.counters["true_ms"] = trueMs;
    state.counters["cli_over_true"] = trueMs > 0 ? cliMs / trueMs : 0;
    state.SetLabel(lines ? "lines of the demonstration lesson" : "lrc of an empty file");
}
BENCHMARK(BM_CliBesideAProgramThatDoesNothing)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
