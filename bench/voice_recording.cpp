// What recording the learner costs beside the lesson: libmpv plays a tone
// lesson through a private PulseAudio server (its pulse output, the
// position read every 10 ms as the engine's ticks do) while the recorder
// records the server's default input, a microphone the rig feeds in real
// time, 20 ms at a time; and the same without recording. Runs of 10 s alternate, six of
// each. Prints, per kind of run, the CPU of this process (all threads:
// mpv's, the recorder's, the rig's feeder, which runs in both) and of the
// sound server, as a percentage of one core, from the scheduler's
// nanosecond run times; the medians; and the difference, whose goal is
// under 1 % of a core. Arguments are ignored.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MpvMediaPlayer.h"
#include "platform/VoiceRecorder.h"
#include "support/Figures.h"
#include "support/PulseRig.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRunsOfEach = 6;
// How often the microphone hands its sound to the server: the period of
// PipeWire's usual graph (1024 samples at 48 kHz), which a PulseAudio
// sound card's timer-driven source exceeds when the recorder asks for more.
constexpr int kMicrophonePeriodMs = 20;
constexpr auto kRun = std::chrono::seconds(10);

// The run time of every thread of process `pid` ("self" for this one) so
// far, in nanoseconds, from the scheduler.
double RunTimeNs(const std::string& pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) {
            total += ns;
        }
    }
    return total;
}

// The processes this one started (the sound server).
std::vector<std::string> Children() {
    std::vector<std::string> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(task.path() / "children");
        std::string child;
        while (in >> child) {
            children.push_back(child);
        }
    }
    return children;
}

double ChildrenRunTimeNs() {
    double total = 0;
    for (const std::string& child : Children()) {
        total += RunTimeNs(child);
    }
    return total;
}

struct Kind {
    std::vector<double> process;  // % of a core
    std::vector<double> server;
};

std::string List(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.2f", value);
        text += (text.empty() ? "" : " ") + std::string(figure);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    vorlan::test::PulseRig rig;
    rig.UseForThisProcess();
    rig.AddMicrophone(vorlan::test::PulseRig::kSampleRate, kMicrophonePeriodMs);
    vorlan::test::TempDir dir;
    const std::string lesson = dir.File("lesson.mp3");
    vorlan::test::MakeToneMp3(lesson, {{440, 15000}});

    vorlan::MpvPlayerOptions options;
    options.audioDriver = "pulse";
    options.silentFallback = false;
    vorlan::MpvMediaPlayer mpv(options);
    vorlan::VoiceRecorder recorder;
    if (!recorder.Unavailable().empty() || !mpv.OpenFile(lesson)) {
        std::printf("cannot record or play: %s\n", recorder.Unavailable().c_str());
        return 1;
    }

    Kind alone;
    Kind recording;
    std::int64_t recordedMs = 0;
    for (int run = 0; run < 2 * kRunsOfEach; ++run) {
        const bool records = run % 2 == 1;
        mpv.Play(0);
        // The stream settles before the measuring starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (records) {
            recorder.Start({lesson, run});
        }
        const Clock::time_point start = Clock::now();
        const double processStart = RunTimeNs("self");
        const double serverStart = ChildrenRunTimeNs();
        while (Clock::now() - start < kRun) {
            mpv.GetPosition();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double wallNs =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        Kind& kind = records ? recording : alone;
        kind.process.push_back(100 * (RunTimeNs("self") - processStart) / wallNs);
        kind.server.push_back(100 * (ChildrenRunTimeNs() - serverStart) / wallNs);
        if (records) {
            recordedMs += recorder.Stop()->recording.LengthMs();
        }
        mpv.Stop();
    }
    const auto print = [](const char* name, const Kind& kind) {
        std::printf("  %s: process %.2f %% (%s), sound server %.2f %% (%s)\n", name,
                    vorlan::test::Median(kind.process), List(kind.process).c_str(),
                    vorlan::test::Median(kind.server), List(kind.server).c_str());
    };
    std::printf("== CPU in %% of one core, medians of %d runs of %lld s each\n", kRunsOfEach,
                static_cast<long long>(kRun.count()));
    print("playing alone", alone);
    print("playing and recording", recording);
    const double more = vorlan::test::Median(recording.process) +
                        vorlan::test::Median(recording.server) -
                        vorlan::test::Median(alone.process) - vorlan::test::Median(alone.server);
    std::printf("  recording costs: %.2f %% of a core more (goal: under 1 %%)\n", more);
    std::printf("  recorded: %lld ms in %d runs\n", static_cast<long long>(recordedMs),
                kRunsOfEach);
    return 0;
}
