// The CPU the whole program takes while it plays a lesson, for a subtitle file
// of 20 lines and one of 200,000 lines. The real window (a display is needed;
// scripts/bench starts one) plays over the real libmpv (null output, real
// time) in the play order "顺序播放". The lesson is a 10 s tone-coded track;
// both subtitle files carry the same 20 lines half a second apart inside it,
// and the large one 199,980 more lines after the audio's end, so that the two
// runs play the same lines and differ only in the number of rows.
//   load_ms: how long the track took to start (opening and loading);
//   cpu_playing_percent: the process's CPU time (all threads, mpv's
//     included) as a percentage of one core, median of one-second samples
//     from 2 s to 9 s of playback;
//   cpu_after_end_percent: the same from 12 s to 15 s, once the track has
//     ended.
// The two figures should be within a few percent of each other for the two
// files: nothing done per tick or per status update may depend on the rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MpvMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLinesInAudio = 20;
constexpr int kLineMs = 500;
constexpr int kSamplingEndS = 15;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Tag(long long ms) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%02lld:%02lld.%02lld]", ms / 60000, ms / 1000 % 60,
                  ms / 10 % 100);
    return tag;
}

// The lesson's track and its subtitle file of `lines` lines.
std::string MakeLesson(const vorlan::test::TempDir& dir, int lines) {
    const std::string track = dir.File("lesson.mp3");
    vorlan::test::MakeToneMp3(
        track, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(kLinesInAudio), kLineMs));
    std::ofstream lrc(dir.File("lesson.lrc"), std::ios::binary);
    for (int line = 0; line < lines; ++line) {
        const long long at = line < kLinesInAudio
                                 ? static_cast<long long>(line) * kLineMs
                                 : kLinesInAudio * kLineMs + (line - kLinesInAudio + 1) * 10LL;
        lrc << Tag(at) << "line " << line + 1 << " of the lesson\r\n";
    }
    return track;
}

void BM_WindowPlaying(benchmark::State& state) {
    vorlan::test::TempDir lessonDir;
    const std::string track = MakeLesson(lessonDir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vorlan::test::TempDir dataDir;
        vorlan::MpvPlayerOptions options;
        options.audioDriver = "null";
        vorlan::MpvMediaPlayer media(options);
        vorlan::test::FakeHotkeys hotkeys;
        vorlan::MainWindow window(dataDir.Path(), {media, media, hotkeys});
        if (!window.Start({})) {
            state.SkipWithError("the window did not start");
            return;
        }
        window.show();
        window.GetPlayer().ChoosePlayMode(vorlan::PlayMode::InOrder);
        QApplication::processEvents();

        const Clock::time_point opening = Clock::now();
        window.OpenPaths({track});
        const Clock::time_point start = Clock::now();

        bool played = false;
        std::vector<double> playing;
        std::vector<double> afterEnd;
        double lastCpu = CpuSeconds();
        int second = 0;
        QEventLoop loop;
        QTimer sampler;
        sampler.setInterval(1000);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const double cpu = CpuSeconds();
            const double percent = 100.0 * (cpu - lastCpu);
            lastCpu = cpu;
            ++second;
            played = played || window.GetPlayer().Table().CurrentRow() > 0;
            if (second > 2 && second <= 9) {
                playing.push_back(percent);
            } else if (second > 12) {
                afterEnd.push_back(percent);
            }
            if (second >= kSamplingEndS) {
                loop.quit();
            }
        });
        sampler.start();
        loop.exec();
        window.close();
        if (!played) {
            state.SkipWithError("the lesson did not play");
            return;
        }

        state.counters["load_ms"] =
            std::chrono::duration<double, std::milli>(start - opening).count();
        state.counters["cpu_playing_percent"] = Median(playing);
        state.counters["cpu_after_end_percent"] = Median(afterEnd);
    }
}
BENCHMARK(BM_WindowPlaying)
    ->Arg(20)
    ->Arg(200'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // As in the program: the application exists before the player.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
