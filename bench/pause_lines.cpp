// Lines found from the pauses of a lesson without subtitles: how long a scan
// takes and how well it places the lines.
//
// The lessons are spoken by espeak-ng: 100 different sentences joined with
// pauses of 0.3 to 1.0 s (the same pseudo-random draw every run), white noise
// at -40 dBFS under the whole lesson, made into an MP3 as lessons come (44.1
// kHz stereo, 128 kbit/s).
//
// BM_ScanTenMinuteMp3: the wall time of ScanPauseLines (decoding with its own
// mpv handle, measuring, finding) over 10 minutes of that lesson repeated;
// goal under 2 s. process_cpu_s is the CPU time of the whole process per scan
// (mpv decodes on threads of its own).
// BM_StartsWithin60ms: one scan of the 100-sentence lesson; share_within_60ms
// is the share of the sentences whose row starts within 60 ms of where it
// belongs (the lead-in before the sentence's sound, not before the middle of
// the pause in front of it), with lines_found beside the 100 sentences and
// the median and largest distance of the nearest line start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SoundDecoder.h"
#include "support/Figures.h"
#include "support/SpeechLesson.h"
#include "support/TempDir.h"

namespace {

using vorlan::test::PcmAudio;
using vorlan::test::SpeechLesson;

constexpr int kSentences = 100;
constexpr int kScanMs = 600000;

struct Lessons {
    vorlan::test::TempDir folder;
    SpeechLesson lesson;
    std::string lessonMp3;
    std::string tenMinuteMp3;
};

// An MP3 of the audio at 44.1 kHz in stereo, 128 kbit/s.
void WriteLessonMp3(const std::string& path, const PcmAudio& audio) {
    const std::string mono = path + ".mono.wav";
    const std::string stereo = path + ".stereo.wav";
    vorlan::test::WriteWav(mono, audio);
    const bool made = vorlan::test::RunTool("sox", {mono, "-r", "44100", "-c", "2", stereo}) == 0 &&
                      vorlan::test::RunTool("lame", {"--quiet", "-b", "128", stereo, path}) == 0;
    std::remove(mono.c_str());
    std::remove(stereo.c_str());
    if (!made) {
        throw std::runtime_error("sox or lame failed");
    }
}

const Lessons& TheLessons() {
    static const Lessons* lessons = [] {
        auto* made = new Lessons;
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> pauseMs(300, 1000);
        std::vector<int> pauses;
        for (int i = 0; i <= kSentences; ++i) {
            pauses.push_back(pauseMs(random));
        }
        made->lesson =
            vorlan::test::MakeSpeechLesson(vorlan::test::SampleSentences(kSentences), pauses, -40);
        made->lessonMp3 = made->folder.File("lesson.mp3");
        WriteLessonMp3(made->lessonMp3, made->lesson.audio);

        PcmAudio tenMinutes;
        tenMinutes.sampleRate = made->lesson.audio.sampleRate;
        const std::size_t samples =
            static_cast<std::size_t>(kScanMs) * tenMinutes.sampleRate / 1000;
        while (tenMinutes.samples.size() < samples) {
            const std::vector<float>& once = made->lesson.audio.samples;
            tenMinutes.samples.insert(
                tenMinutes.samples.end(), once.begin(),
                once.begin() + static_cast<std::ptrdiff_t>(
                                   std::min(once.size(), samples - tenMinutes.samples.size())));
        }
        made->tenMinuteMp3 = made->folder.File("ten-minutes.mp3");
        WriteLessonMp3(made->tenMinuteMp3, tenMinutes);
        return made;
    }();
    return *lessons;
}

void BM_ScanTenMinuteMp3(benchmark::State& state) {
    const std::string& path = TheLessons().tenMinuteMp3;
    double cpuSeconds = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const double cpuBefore = vorlan::test::ProcessCpuSeconds();
        const auto found = vorlan::ScanPauseLines(path);
        cpuSeconds += vorlan::test::ProcessCpuSeconds() - cpuBefore;
        if (!found) {
            state.SkipWithError("the scan failed");
            return;
        }
        lines = found->size();
    }
    state.counters["process_cpu_s"] =
        benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
    state.counters["lines_found"] = static_cast<double>(lines);
}
BENCHMARK(BM_ScanTenMinuteMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartsWithin60ms(benchmark::State& state) {
    const Lessons& lessons = TheLessons();
    std::vector<vorlan::PauseLine> lines;
    for (auto _ : state) {
        const auto found = vorlan::ScanPauseLines(lessons.lessonMp3);
        if (!found) {
            state.SkipWithError("the scan failed");
            return;
        }
        lines = *found;
    }
    std::vector<double> distances;
    for (int i = 0; i < kSentences; ++i) {
        const double expectedMs = lessons.lesson.ExpectedStartMs(static_cast<std::size_t>(i));
        double nearest = 1e12;
        for (const vorlan::PauseLine& line : lines) {
            nearest = std::min(nearest, std::abs(static_cast<double>(line.startMs) - expectedMs));
        }
        distances.push_back(nearest);
    }
    const auto within =
        std::count_if(distances.begin(), distances.end(), [](double d) { return d <= 60; });
    state.counters["share_within_60ms"] = static_cast<double>(within) / kSentences;
    state.counters["lines_found"] = static_cast<double>(lines.size());
    state.counters["sentences"] = kSentences;
    state.counters["median_distance_ms"] = vorlan::test::Median(distances);
    state.counters["largest_distance_ms"] = vorlan::test::Largest(distances);
}
BENCHMARK(BM_StartsWithin60ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
