// What a learner hears: the real Player on libmpv's pulse output, through a
// private PulseAudio server with a null sink whose monitor is recorded, over a
// five-line tone-coded lesson of exactly 10.000 s (lines of 2 s, each a head
// tone and a body tone of its own). Prints, per run:
//   "默认" count 3: ms of a wrong tone heard at each jump back (median,
//     worst), the silence at each jump back, the length of every pass heard,
//     the passes of the last line;
//   "静音(奇数行)1" count 1: how late the sound starts on each line to be
//     heard and how much of each line to be silent is heard;
//   "静音跟读(全部)" count 2: the same edges where the muted second pass of a
//     line gives way to the next line.
// Each twice: with the sink kept at 10 ms by the recorder (a low-latency
// server), and with the sink left to what the player's stream asks (the
// recorder asking 100 ms). About two minutes. Arguments are ignored.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Figures.h"
#include "support/LessonThroughRig.h"
#include "support/PulseRig.h"
#include "support/ToneLesson.h"

namespace {

using vorlan::test::HeardPiece;

constexpr int kLineMs = 2000;
constexpr int kHeadMs = 200;

std::string Figures(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(value + 0.5));
    }
    return text.empty() ? "-" : text;
}

// Per line meant to be heard: how much of its start was lost on its first
// heard pass; per line meant to be silent: how much of it was heard. Lines
// are heard or silent as `audible` says.
void PrintEdges(const std::vector<HeardPiece>& pieces, const std::vector<bool>& audible) {
    std::vector<double> lateSound;
    std::vector<double> leaked;
    std::vector<bool> seen(audible.size(), false);
    for (const HeardPiece& piece : pieces) {
        if (piece.line < 0) {
            continue;
        }
        const auto line = static_cast<std::size_t>(piece.line);
        if (!audible[line]) {
            leaked.push_back(piece.lengthMs);
        } else if (!seen[line] && piece.lengthMs > kHeadMs) {
            seen[line] = true;
            lateSound.push_back(std::max(0.0, kLineMs - piece.lengthMs));
        }
    }
    std::printf("  unmute late ms (per heard line): %s; median %.0f, worst %.0f\n",
                Figures(lateSound).c_str(), vorlan::test::Median(lateSound),
                vorlan::test::Largest(lateSound));
    std::printf("  mute late ms (sound of silent lines): %s; worst %.0f\n", Figures(leaked).c_str(),
                vorlan::test::Largest(leaked));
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
        std::printf("== heard: \"静音(奇数行)1\" count 1\n");
        const auto heard = vorlan::test::PlayLessonThroughRig(rig, lesson, "静音(奇数行)1", "1",
                                                              limit, sinkLatencyMs);
        std::printf("  track ended: %s\n", heard.ended ? "yes" : "NO");
        const auto pieces = vorlan::test::HeardPieces(heard.recording, lesson);
        PrintPieces(pieces);
        PrintEdges(pieces, {false, true, false, true, false});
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
    return 0;
}
