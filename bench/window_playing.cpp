// The CPU and the memory the whole program takes while it plays a lesson, for
// a subtitle file of 20 lines and one of 200,000 lines, and for 20 lines shown
// one at a time in the lyrics window, with an empty playlist and with one of
// 5,000 entries; beside it, the `mpv` command playing the same file.
// The real window (a display is needed; scripts/bench starts one) plays over
// the real libmpv (null output, real time) in the play order "顺序播放". The
// lesson is a 10 s tone-coded track; both subtitle files carry the same 20
// lines half a second apart inside it, and the large one 199,980 more lines
// after the audio's end, so that the runs play the same lines and differ only
// in the number of rows.
//   load_ms: how long the track took to start (opening and loading);
//   cpu_playing_percent: the process's CPU time (all threads, mpv's
//     included) as a percentage of one core, median of one-second samples
//     from 2 s to 9 s of playback;
//   cpu_after_end_percent: the same from 12 s to 15 s, once the track has
//     ended;
//   rss_mb: the process's resident memory at 9 s;
//   rss_anon_mb, rss_file_mb, rss_shmem_mb: its three parts: anonymous
//     memory (heap, stacks, the libraries' relocated data), pages of mapped
//     files (the libraries' code and tables, fonts) and shared memory (the
//     windows' images, shared with the X server);
//   cpu_playing_whole_percent: the CPU share from 2 s to 9 s as a whole;
//   mpv_cpu_playing_percent, mpv_rss_mb, mpv_rss_anon_mb, mpv_rss_file_mb,
//   mpv_rss_shmem_mb: the same for `mpv --ao=null` on the
//     same file (0 when the command is not installed);
//   cpu_ratio_to_mpv: cpu_playing_whole_percent / mpv_cpu_playing_percent;
//   rss_ratio_to_mpv: rss_mb / mpv_rss_mb.
// The figures should be within a few percent of each other for the two
// files: nothing done per tick or per status update may depend on the rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/MpvMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/Figures.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLinesInAudio = 20;
constexpr int kLineMs = 500;
constexpr int kSamplingEndS = 15;

// The resident memory (MB) of a process and its three parts, from
// /proc/PID/status; zeros when it cannot be read.
struct Resident {
    double totalMb = 0;
    double anonMb = 0;
    double fileMb = 0;
    double shmemMb = 0;
};

// The resident memory of process `pid` (0: this one).
Resident ResidentOf(long long pid) {
    const std::string folder = pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
    std::ifstream status(folder + "/status");
    std::string line;
    Resident resident;
    const std::pair<const char*, double Resident::*> fields[] = {{"VmRSS:", &Resident::totalMb},
                                                                 {"RssAnon:", &Resident::anonMb},
                                                                 {"RssFile:", &Resident::fileMb},
                                                                 {"RssShmem:", &Resident::shmemMb}};
    while (std::getline(status, line)) {
        for (const auto& [name, field] : fields) {
            const std::string_view key(name);
            if (line.rfind(key, 0) == 0) {
                resident.*field = std::stod(line.substr(key.size())) / 1024.0;
            }
        }
    }
    return resident;
}

// The CPU seconds of each thread of process `pid`, by thread id, from the
// nanosecond run times the scheduler keeps (the process's own figures in
// /proc count in steps of 10 ms, a tenth of the share measured here).
std::map<std::string, double> ThreadCpuSeconds(long long pid) {
    std::map<std::string, double> threads;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds) {
            threads[task.path().filename().string()] = nanoseconds / 1e9;
        }
    }
    return threads;
}

// The CPU seconds that the threads running at `after` took since `before`.
double CpuSecondsBetween(const std::map<std::string, double>& before,
                         const std::map<std::string, double>& after) {
    double seconds = 0;
    for (const auto& [thread, atAfter] : after) {
        const auto known = before.find(thread);
        seconds += atAfter - (known == before.end() ? 0.0 : known->second);
    }
    return seconds;
}

// The `mpv` command playing `track` with the null output and nothing loaded
// beside it (no subtitle file): its CPU share from 2 s to 9 s as a whole,
// and its memory at 9 s. Zeros when the command cannot be started.
struct MpvUse {
    double cpuPercent = 0;
    Resident resident;
};

MpvUse MpvPlaying(const std::string& track) {
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"),
              {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
               QStringLiteral("--no-video"), QStringLiteral("--ao=null"),
               QStringLiteral("--sub-auto=no"), QStringLiteral("--audio-file-auto=no"),
               QStringLiteral("--cover-art-auto=no"), QString::fromStdString(track)});
    if (!mpv.waitForStarted(5000)) {
        return {};
    }
    const long long pid = mpv.processId();
    QThread::sleep(2);
    const std::map<std::string, double> atTwo = ThreadCpuSeconds(pid);
    QThread::sleep(7);
    const std::map<std::string, double> atNine = ThreadCpuSeconds(pid);
    const Resident resident = ResidentOf(pid);
    mpv.kill();
    mpv.waitForFinished(5000);
    return {100.0 * CpuSecondsBetween(atTwo, atNine) / 7.0, resident};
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

// A playlist file of `entries` lessons of a course (files that are never
// played) in `dataDir`, which the window reads at its start.
void WritePlaylist(const vorlan::test::TempDir& dataDir, const std::string& courseDir,
                   int entries) {
    if (entries == 0) {
        return;
    }
    std::ofstream playlist(dataDir.File("Vorlan播放列表.ini"), std::ios::binary);
    playlist << "Vorlan播放列表文件";
    for (int entry = 1; entry <= entries; ++entry) {
        playlist << "\r\n"
                 << courseDir << "/unit " << entry / 10 + 1 << " lesson " << entry << ".mp3*歌词: ";
    }
}

void BM_WindowPlaying(benchmark::State& state) {
    vorlan::test::TempDir lessonDir;
    const std::string track = MakeLesson(lessonDir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vorlan::test::TempDir dataDir;
        WritePlaylist(dataDir, lessonDir.Path(), static_cast<int>(state.range(2)));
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
        window.GetPlayer().SetSingleLineCheck(state.range(1) != 0);
        QApplication::processEvents();

        const Clock::time_point opening = Clock::now();
        window.OpenPaths({track});
        const Clock::time_point start = Clock::now();

        bool played = false;
        std::vector<double> playing;
        std::vector<double> afterEnd;
        Resident resident;
        double cpuAtTwo = 0;
        double cpuAtNine = 0;
        double lastCpu = vorlan::test::ProcessCpuSeconds();
        int second = 0;
        QEventLoop loop;
        QTimer sampler;
        sampler.setInterval(1000);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const double cpu = vorlan::test::ProcessCpuSeconds();
            const double percent = 100.0 * (cpu - lastCpu);
            lastCpu = cpu;
            ++second;
            played = played || window.GetPlayer().Table().CurrentRow() > 0;
            if (second == 2) {
                cpuAtTwo = cpu;
            }
            if (second == 9) {
                cpuAtNine = cpu;
                resident = ResidentOf(0);
            }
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
        state.counters["cpu_playing_percent"] = vorlan::test::Median(playing);
        state.counters["cpu_after_end_percent"] = vorlan::test::Median(afterEnd);
        state.counters["rss_mb"] = resident.totalMb;
        state.counters["rss_anon_mb"] = resident.anonMb;
        state.counters["rss_file_mb"] = resident.fileMb;
        state.counters["rss_shmem_mb"] = resident.shmemMb;
        const MpvUse mpv = MpvPlaying(track);
        state.counters["mpv_cpu_playing_percent"] = mpv.cpuPercent;
        state.counters["mpv_rss_mb"] = mpv.resident.totalMb;
        state.counters["mpv_rss_anon_mb"] = mpv.resident.anonMb;
        state.counters["mpv_rss_file_mb"] = mpv.resident.fileMb;
        state.counters["mpv_rss_shmem_mb"] = mpv.resident.shmemMb;
        // Like with like: this process's share over the same 7 s as a whole.
        const double wholePercent = 100.0 * (cpuAtNine - cpuAtTwo) / 7.0;
        state.counters["cpu_playing_whole_percent"] = wholePercent;
        state.counters["cpu_ratio_to_mpv"] = mpv.cpuPercent > 0 ? wholePercent / mpv.cpuPercent : 0;
        state.counters["rss_ratio_to_mpv"] =
            mpv.resident.totalMb > 0 ? resident.totalMb / mpv.resident.totalMb : 0;
    }
}
// Arguments: the number of subtitle lines; 1 to show them one at a time in
// the lyrics window; the number of entries in the playlist before the
// lesson. A share of a core measured over 7 s, of the program as
// of the mpv command, differs by up to a fifth from one run to the next: each
// case runs five times, and its figures are the median (and spread) of those.
BENCHMARK(BM_WindowPlaying)
    ->Args({20, 0, 0})
    ->Args({200'000, 0, 0})
    ->Args({20, 1, 0})
    ->Args({20, 1, 5'000})
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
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
