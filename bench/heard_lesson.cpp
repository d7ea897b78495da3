// What a learner hears: the real Player on libmpv's pulse output, through a
// private PulseAudio server with a null sink whose monitor is recorded, over a
// five-line tone-coded lesson of exactly 10.000 s (lines of 2 s, each a head
// tone and a body tone of its own). Prints, per run:
//   "默认" count 3: ms of a wrong tone heard at each jump back (median,
//     worst), the silence at each jump back, the length of every pass heard,
//     the passes of the last line;
//   "静音跟读(全部)" count 2: the same edges where the muted second pass of a
//     line gives way to the next line.
// Each twice: with the sink kept at 10 ms by the recorder (a low-latency
// server), and with the sink left to what the player's stream asks (the
// recorder asking 100 ms).
// Then the mute and the unmute at the line changes of "静音(奇数行)1" count 1,
// over twelve lines of 1.003 s (millisecond tags, so that the line changes
// fall at every phase of the sink's blocks), played twice: the lag of each,
// signed (late > 0), with the sink at 10 ms, with the player's own buffer,
// and with the player's own buffer on a two-core machine whose two cores are
// kept busy (this process and the server pinned to two cores beside two
// spinning threads), with the dropouts heard; the worst lag with the
// player's buffer as a ratio to the worst at 10 ms. About three minutes.
// Arguments are ignored; with HEARD_DEBUG set, every piece heard.
#include <sched.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Figures.h"
#include "support/LessonThroughRig.h"
#include "support/PulseRig.h"
#include "support/ToneLesson.h"

namespace {

using vorlan::test::HeardPiece;

constexpr int kLineMs = 2000;
constexpr int kHeadMs = 200;
// The lesson of the line changes: more lines, each played once.
constexpr int kParityLines = 12;
constexpr int kParityLineMs = 1003;
constexpr int kParityRuns = 2;

std::string Figures(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(std::lround(value));
    }
    return text.empty() ? "-" : text;
}

// The lags of the mutes and unmutes at the line changes of a lesson played
// once, line by line, each line heard or silent as `audible` says. A lag is
// signed: late (> 0) is the sound of a silent line heard at its start (a
// mute) or the start of a heard line lost (an unmute); early (< 0) is the
// end of a heard line lost (a mute) or the end of a silent line heard (an
// unmute). Dropouts: the silences inside the heard lines' bodies.
struct LineChangeLags {
    std::vector<double> mute;
    std::vector<double> unmute;
    double dropoutMs = 0;
};

void AddLineChangeLags(const std::vector<HeardPiece>& pieces,
                       const vorlan::test::ToneLesson& lesson, const std::vector<bool>& audible,
                       LineChangeLags& lags) {
    std::vector<double> headHeard(audible.size(), 0);
    std::vector<double> bodyHeard(audible.size(), 0);
    for (const HeardPiece& piece : vorlan::test::SoundPieces(pieces)) {
        const auto line = static_cast<std::size_t>(piece.line);
        headHeard[line] += piece.headMs;
        bodyHeard[line] += piece.lengthMs - piece.headMs;
        lags.dropoutMs += piece.dropoutMs;
    }
    for (std::size_t line = 1; line < audible.size(); ++line) {
        const double bodyMs = lesson.lineMs[line - 1] - lesson.headMs;
        if (audible[line - 1] && !audible[line]) {
            lags.mute.push_back(headHeard[line] > 0 ? headHeard[line]
                                                    : -(bodyMs - bodyHeard[line - 1]));
        } else if (!audible[line - 1] && audible[line]) {
            const double lostStart = lesson.headMs - headHeard[line];
            lags.unmute.push_back(lostStart > 0 ? lostStart : -bodyHeard[line - 1]);
        }
    }
}

// "median, worst (all)" of signed lags, the worst being the largest in size.
std::string LagSummary(const std::vector<double>& lags) {
    double worst = 0;
    for (double lag : lags) {
        worst = std::abs(lag) > std::abs(worst) ? lag : worst;
    }
    char text[64];
    std::snprintf(text, sizeof text, "median %ld, worst %ld",
                  std::lround(vorlan::test::Median(lags)), std::lround(worst));
    return std::string(text) + " (" + Figures(lags) + ")";
}

// With HEARD_DEBUG set in the environment, every piece of the recording.
void PrintPieces(const std::vector<HeardPiece>& pieces) {
    if (std::getenv("HEARD_DEBUG") == nullptr) {
        return;
    }
    for (const HeardPiece& piece : pieces) {
        std::printf("    line %d at %.0f for %.0f (head %.0f, dropouts %.0f)\n", piece.line + 1,
                    piece.startMs, piece.lengthMs, piece.headMs, piece.dropoutMs);
    }
}

void RunAll(vorlan::test::PulseRig& rig, const vorlan::test::ToneLesson& lesson,
            std::chrono::seconds limit, int sinkLatencyMs) {
    {
        std::printf("== heard: \"默认\" count 3\n");
        const auto heard =
            vorlan::test::PlayLessonThroughRig(rig, lesson, "默认", "3", limit, sinkLatencyMs);
        const auto pieces = vorlan::test::HeardPieces(heard.recording, lesson);
        PrintPieces(pieces);
        std::vector<double> wrong;
        std::vector<double> silent;
        for (const auto& jump : vorlan::test::HeardJumpsBack(pieces)) {
            wrong.push_back(jump.wrongMs);
            silent.push_back(jump.silentMs);
        }
        std::vector<double> passes;
        std::vector<double> lastLine;
        for (const HeardPiece& piece : vorlan::test::SoundPieces(pieces)) {
            if (piece.lengthMs > kHeadMs) {
                passes.push_back(piece.lengthMs);
                if (piece.line == 4) {
                    lastLine.push_back(piece.lengthMs);
                }
            }
        }
        std::printf("  track ended: %s\n", heard.ended ? "yes" : "NO");
        std::printf("  wrong-tone ms per jump back: median %.0f, worst %.0f (%s)\n",
                    vorlan::test::Median(wrong), vorlan::test::Largest(wrong),
                    Figures(wrong).c_str());
        std::printf("  silence ms per jump back: median %.0f, worst %.0f\n",
                    vorlan::test::Median(silent), vorlan::test::Largest(silent));
        std::printf("  passes heard (ms): %s\n", Figures(passes).c_str());
        std::printf("  last line heard: %zu passes of %d ms (ms: %s)\n", lastLine.size(), kLineMs,
                    Figures(lastLine).c_str());
    }
    {
        std::printf("== heard: \"静音跟读(全部)\" count 2\n");
        const auto heard = vorlan::test::PlayLessonThroughRig(rig, lesson, "静音跟读(全部)", "2",
                                                              limit, sinkLatencyMs);
        std::printf("  track ended: %s\n", heard.ended ? "yes" : "NO");
        const auto pieces = vorlan::test::HeardPieces(heard.recording, lesson);
        PrintPieces(pieces);
        std::vector<double> firstPasses;
        std::vector<double> other;
        std::vector<bool> seen(5, false);
        for (const HeardPiece& piece : vorlan::test::SoundPieces(pieces)) {
            const auto line = static_cast<std::size_t>(piece.line);
            if (!seen[line] && piece.lengthMs > kHeadMs) {
                seen[line] = true;
                firstPasses.push_back(piece.lengthMs);
            } else {
                other.push_back(piece.lengthMs);
            }
        }
        std::printf("  first passes heard (ms): %s\n", Figures(firstPasses).c_str());
        std::printf("  other sound heard (ms): %s\n", Figures(other).c_str());
    }
}

// Plays the parity lesson `runs` times in "静音(奇数行)1" with count 1 (odd
// lines silent, even lines heard) and gathers the lags of its line changes.
LineChangeLags ParityLags(vorlan::test::PulseRig& rig, const vorlan::test::ToneLesson& lesson,
                          std::chrono::seconds limit, int sinkLatencyMs, int runs) {
    std::vector<bool> audible;
    for (std::size_t line = 0; line < lesson.lineMs.size(); ++line) {
        audible.push_back(line % 2 == 1);
    }
    LineChangeLags lags;
    for (int run = 0; run < runs; ++run) {
        const auto heard = vorlan::test::PlayLessonThroughRig(rig, lesson, "静音(奇数行)1", "1",
                                                              limit, sinkLatencyMs);
        if (!heard.ended) {
            std::printf("  the track did not end\n");
        }
        const auto pieces = vorlan::test::HeardPieces(heard.recording, lesson);
        PrintPieces(pieces);
        AddLineChangeLags(pieces, lesson, audible, lags);
    }
    return lags;
}

// Every thread of process `pid` (0: this one), from /proc.
std::vector<pid_t> ThreadsOf(pid_t pid) {
    std::vector<pid_t> threads;
    std::error_code error;
    const std::string folder =
        pid == 0 ? "/proc/self/task" : "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(folder, error)) {
        threads.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    return threads;
}

// The threads of this process and of its children (the sound server).
std::vector<pid_t> ThreadsHere() {
    std::vector<pid_t> threads = ThreadsOf(0);
    for (const pid_t thread : ThreadsOf(0)) {
        std::ifstream children("/proc/self/task/" + std::to_string(thread) + "/children");
        pid_t child = 0;
        while (children >> child) {
            const std::vector<pid_t> childThreads = ThreadsOf(child);
            threads.insert(threads.end(), childThreads.begin(), childThreads.end());
        }
    }
    return threads;
}

// A machine of two cores, both kept busy: while it lives, this process and
// the sound server run on two cores only (the player's threads started from
// now on too), beside two threads that spin on them.
class TwoBusyCores {
  public:
    TwoBusyCores() {
        CPU_ZERO(&earlier_);
        sched_getaffinity(0, sizeof earlier_, &earlier_);
        cpu_set_t two;
        CPU_ZERO(&two);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &earlier_)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        }
        for (const pid_t thread : ThreadsHere()) {
            sched_setaffinity(thread, sizeof two, &two);
        }
        for (int i = 0; i < 2; ++i) {
            spinners_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~TwoBusyCores() {
        stop_ = true;
        for (std::thread& spinner : spinners_) {
            spinner.join();
        }
        for (const pid_t thread : ThreadsHere()) {
            sched_setaffinity(thread, sizeof earlier_, &earlier_);
        }
    }
    TwoBusyCores(const TwoBusyCores&) = delete;
    TwoBusyCores& operator=(const TwoBusyCores&) = delete;

  private:
    cpu_set_t earlier_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// The largest lag in size over the list.
double WorstSize(const std::vector<double>& lags) {
    double worst = 0;
    for (double lag : lags) {
        worst = std::max(worst, std::abs(lag));
    }
    return worst;
}

// value / peer with two decimals; "-" when peer is 0.
std::string Ratio(double value, double peer) {
    if (peer <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / peer);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    vorlan::test::PulseRig rig;
    rig.UseForThisProcess();
    const vorlan::test::ToneLesson lesson(std::vector<int>(5, kLineMs), kHeadMs);
    const auto limit = std::chrono::seconds(60);
    for (const int sinkLatencyMs : {10, 100}) {
        std::printf("==== sink latency asked by the recorder: %d ms\n", sinkLatencyMs);
        RunAll(rig, lesson, limit, sinkLatencyMs);
    }

    const vorlan::test::ToneLesson parity(std::vector<int>(kParityLines, kParityLineMs), kHeadMs);
    std::printf(
        "==== mute and unmute at a line change: \"静音(奇数行)1\" count 1, %d lines of "
        "%d ms, %d times; lags in ms, late > 0, early < 0\n",
        kParityLines, kParityLineMs, kParityRuns);
    const LineChangeLags low = ParityLags(rig, parity, limit, 10, kParityRuns);
    const LineChangeLags own = ParityLags(rig, parity, limit, 100, kParityRuns);
    LineChangeLags loaded;
    {
        const TwoBusyCores busy;
        loaded = ParityLags(rig, parity, limit, 100, kParityRuns);
    }
    const auto print = [](const char* name, const LineChangeLags& lags) {
        std::printf("  %s:\n    mute lag: %s\n    unmute lag: %s\n    dropouts: %.0f ms\n", name,
                    LagSummary(lags.mute).c_str(), LagSummary(lags.unmute).c_str(), lags.dropoutMs);
    };
    print("sink at 10 ms", low);
    print("sink at the player's own buffer", own);
    print("the player's own buffer, two busy cores beside it on two cores", loaded);
    std::printf("  worst lag, own buffer / 10 ms: mute %.0f / %.0f = %s, unmute %.0f / %.0f = %s\n",
                WorstSize(own.mute), WorstSize(low.mute),
                Ratio(WorstSize(own.mute), WorstSize(low.mute)).c_str(), WorstSize(own.unmute),
                WorstSize(low.unmute), Ratio(WorstSize(own.unmute), WorstSize(low.unmute)).c_str());
    return 0;
}
