// Lines found from the pauses of a lesson without subtitles: how long a scan
// takes and how well it places the lines.
//
// The generated lessons are spoken by espeak-ng: 100 different sentences
// joined with pauses of 0.3 to 1.0 s (the same pseudo-random draw every run),
// white noise at -40 dBFS under the whole lesson, made into an MP3 as lessons
// come (44.1 kHz stereo, 128 kbit/s).
//
// BM_ScanTenMinuteMp3: the wall time of ScanPauseLines (decoding, which
// libmpg123 does for an MP3, measuring, finding) over 10 minutes of that
// lesson repeated; goal under 1 s. process_cpu_s is the CPU time of the whole
// process per scan (mpv, which decodes the other formats, does so on threads
// of its own).
// BM_StartsWithin60ms: one scan of the 100-sentence lesson; share_within_60ms
// is the share of the sentences whose row starts within 60 ms of where it
// belongs (the lead-in before the sentence's sound, not before the middle of
// the pause in front of it), with lines_found beside the 100 sentences and
// the median and largest distance of the nearest line start.
//
// Real recordings, with --lessons DIR (bench/real-speech.py lays one out):
// every subfolder of DIR is a set of lessons NAME.mp3, each with the real
// line times in NAME.lrc beside it. They are not ours to keep in the
// repository, so they come only from that folder.
// BM_RealLessons/SET: per set, the share of the real line starts with a found
// start within 200 ms (real_found), the share of the found starts within 200
// ms of a real one (found_real), and the median distance from a real start to
// the nearest found one (median_error_ms); beside them the same figures of
// the floor, a fixed threshold as ffmpeg's silencedetect draws it (every
// sample below -35 dBFS for 0.4 s or more is silence; a line starts 100 ms
// before a silence ends), on the same decoded sound.
// With --misses as well, each lesson's misses are listed (ListMisses).
// BM_ScanRealTenMinutes: the wall time of ScanPauseLines over 10 minutes of
// the real lessons joined, from the first again when they end sooner (mono
// 44.1 kHz, 128 kbit/s MP3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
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

// 10 minutes of the sound, from its start again each time it ends.
PcmAudio TenMinutesOf(const PcmAudio& once) {
    PcmAudio tenMinutes;
    tenMinutes.sampleRate = once.sampleRate;
    const std::size_t samples = static_cast<std::size_t>(kScanMs) * tenMinutes.sampleRate / 1000;
    while (tenMinutes.samples.size() < samples) {
        tenMinutes.samples.insert(
            tenMinutes.samples.end(), once.samples.begin(),
            once.samples.begin() + static_cast<std::ptrdiff_t>(std::min(
                                       once.samples.size(), samples - tenMinutes.samples.size())));
    }
    return tenMinutes;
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

        made->tenMinuteMp3 = made->folder.File("ten-minutes.mp3");
        WriteLessonMp3(made->tenMinuteMp3, TenMinutesOf(made->lesson.audio));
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

// How near a real line start a found one must lie to count.
constexpr double kNearMs = 200;
constexpr int kFloorRate = 16000;

// The distance from `ms` to the nearest of `others` (1e12 when there are none).
double NearestMs(double ms, const std::vector<double>& others) {
    double distance = 1e12;
    for (const double other : others) {
        distance = std::min(distance, std::abs(other - ms));
    }
    return distance;
}

// With --misses, what a lesson's figures leave out, on the standard error
// stream: each real start without a found one near it and each found start
// without a real one, with the distance to the nearest of the other kind.
bool listMisses = false;

void ListMisses(const std::string& lesson, const std::vector<double>& realMs,
                const std::vector<double>& foundMs) {
    auto list = [&](const char* what, const std::vector<double>& starts,
                    const std::vector<double>& others) {
        for (const double ms : starts) {
            const double distance = NearestMs(ms, others);
            if (distance > kNearMs) {
                std::fprintf(stderr, "%s: %s %.2f s, the nearest %.2f s away\n", lesson.c_str(),
                             what, ms / 1000, distance / 1000);
            }
        }
    };
    list("real start missed at", realMs, foundMs);
    list("found start not real at", foundMs, realMs);
}

// The figures of found line starts against the real ones, summed over a set.
struct Score {
    std::size_t realStarts = 0;
    std::size_t realFound = 0;  // real starts with a found one near
    std::size_t foundStarts = 0;
    std::size_t foundReal = 0;  // found starts with a real one near
    std::vector<double> errorsMs;

    void Add(const std::vector<double>& realMs, const std::vector<double>& foundMs) {
        for (const double ms : realMs) {
            const double distance = NearestMs(ms, foundMs);
            errorsMs.push_back(distance);
            realFound += distance <= kNearMs ? 1 : 0;
        }
        for (const double ms : foundMs) {
            foundReal += NearestMs(ms, realMs) <= kNearMs ? 1 : 0;
        }
        realStarts += realMs.size();
        foundStarts += foundMs.size();
    }

    void Report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "real_found"] =
            static_cast<double>(realFound) /
            static_cast<double>(std::max<std::size_t>(1, realStarts));
        state.counters[prefix + "found_real"] =
            static_cast<double>(foundReal) /
            static_cast<double>(std::max<std::size_t>(1, foundStarts));
        state.counters[prefix + "median_error_ms"] = vorlan::test::Median(errorsMs);
        state.counters[prefix + "lines"] = static_cast<double>(foundStarts);
    }
};

// The line starts of the floor: where a silence of every sample below -35
// dBFS for at least 0.4 s ends, less 100 ms.
std::vector<double> FloorStartsMs(const std::vector<std::int16_t>& samples) {
    const double quiet = std::pow(10.0, -35.0 / 20) * 32768;
    std::vector<double> starts;
    std::size_t silenceStart = 0;
    bool inSilence = true;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<double>(samples[i])) < quiet) {
            if (!inSilence) {
                inSilence = true;
                silenceStart = i;
            }
        } else if (inSilence) {
            inSilence = false;
            if (i - silenceStart >= kFloorRate * 4 / 10) {
                starts.push_back(std::max(0.0, i * 1000.0 / kFloorRate - 100));
            }
        }
    }
    return starts;
}

std::vector<double> RealStartsMs(const std::string& lrcPath) {
    std::vector<double> starts;
    for (const vorlan::SubtitleRow& row :
         vorlan::ReadLrcRows(vorlan::ReadSubtitleFile(lrcPath).text)) {
        starts.push_back(vorlan::TextToNumber(row.startMs));
    }
    return starts;
}

// The lessons of a set: NAME.mp3 with NAME.lrc beside it, by name.
std::vector<std::filesystem::path> LessonsOf(const std::filesystem::path& set) {
    std::vector<std::filesystem::path> lessons;
    for (const auto& entry : std::filesystem::directory_iterator(set)) {
        std::filesystem::path lrc = entry.path();
        if (entry.path().extension() == ".mp3" &&
            std::filesystem::exists(lrc.replace_extension(".lrc"))) {
            lessons.push_back(entry.path());
        }
    }
    std::sort(lessons.begin(), lessons.end());
    return lessons;
}

void BM_RealLessons(benchmark::State& state, const std::filesystem::path& set) {
    const std::vector<std::filesystem::path> lessons = LessonsOf(set);
    Score ours;
    Score floor;
    for (auto _ : state) {
        ours = {};
        floor = {};
        for (const std::filesystem::path& mp3 : lessons) {
            std::filesystem::path lrc = mp3;
            const std::vector<double> realMs = RealStartsMs(lrc.replace_extension(".lrc"));
            const auto found = vorlan::ScanPauseLines(mp3);
            std::vector<std::int16_t> samples;
            const bool decoded =
                vorlan::DecodeSound(mp3, kFloorRate, [&](std::span<const std::int16_t> piece) {
                    samples.insert(samples.end(), piece.begin(), piece.end());
                });
            if (!found || !decoded) {
                state.SkipWithError(("cannot decode " + mp3.string()).c_str());
                return;
            }
            std::vector<double> foundMs;
            for (const vorlan::PauseLine& line : *found) {
                foundMs.push_back(static_cast<double>(line.startMs));
            }
            ours.Add(realMs, foundMs);
            if (listMisses) {
                ListMisses(set.filename().string() + "/" + mp3.stem().string(), realMs, foundMs);
            }
            floor.Add(realMs, FloorStartsMs(samples));
        }
    }
    ours.Report(state, "");
    floor.Report(state, "floor_");
    state.counters["lessons"] = static_cast<double>(lessons.size());
    state.counters["real_lines"] = static_cast<double>(ours.realStarts);
}

// 10 minutes of the real lessons of every set, one after the other, from the
// first again when they end sooner.
std::string RealTenMinuteMp3(const std::vector<std::filesystem::path>& sets) {
    static vorlan::test::TempDir folder;
    const std::string path = folder.File("real-ten-minutes.mp3");
    PcmAudio once;
    once.sampleRate = 44100;
    for (const std::filesystem::path& set : sets) {
        for (const std::filesystem::path& mp3 : LessonsOf(set)) {
            vorlan::DecodeSound(mp3, once.sampleRate, [&](std::span<const std::int16_t> piece) {
                for (const std::int16_t s : piece) {
                    once.samples.push_back(static_cast<float>(s) / 32768.0f);
                }
            });
        }
    }
    if (once.samples.empty()) {
        throw std::runtime_error("the real lessons have no sound");
    }
    vorlan::test::WriteMp3(path, TenMinutesOf(once), 128);
    return path;
}

void BM_ScanRealTenMinutes(benchmark::State& state, const std::string& path) {
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto found = vorlan::ScanPauseLines(path);
        if (!found) {
            state.SkipWithError("the scan failed");
            return;
        }
        lines = found->size();
    }
    state.counters["lines_found"] = static_cast<double>(lines);
}

// The folder after --lessons (as "--lessons DIR" or "--lessons=DIR"), taken
// out of the arguments with --misses (listMisses); empty without one.
std::string TakeLessonsFolder(int& argc, char** argv) {
    std::string folder;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--misses") {
            listMisses = true;
        } else if (arg == "--lessons" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg.starts_with("--lessons=")) {
            folder = arg.substr(std::strlen("--lessons="));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = TakeLessonsFolder(argc, argv);
    if (!folder.empty()) {
        std::vector<std::filesystem::path> sets;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_directory() && !LessonsOf(entry.path()).empty()) {
                sets.push_back(entry.path());
            }
        }
        std::sort(sets.begin(), sets.end());
        for (const std::filesystem::path& set : sets) {
            benchmark::RegisterBenchmark(("BM_RealLessons/" + set.filename().string()).c_str(),
                                         BM_RealLessons, set)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("BM_ScanRealTenMinutes", BM_ScanRealTenMinutes,
                                     RealTenMinuteMp3(sets))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
