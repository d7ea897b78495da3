// Reading a 10,000-line LRC file into subtitle rows (beside a plain Python
// reading of it, and at 100,000 lines, with the growth of each), and one time
// correction of it, as the learner's actions run them: from the file on disk,
// through the Player, with the corrected file written back.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"
#include "support/TempDir.h"

namespace {

using namespace vorlan;

constexpr int kLines = 10'000;

// A bilingual lesson: information tags, then one line every 2.5 s.
std::string LessonText(int lines = kLines) {
    std::string text = "[ti:Lesson]\r\n[ar:Teacher]\r\n[al:Course]\r\n";
    for (int i = 0; i < lines; ++i) {
        const int centiseconds = i * 250;
        char tag[32];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", centiseconds / 6000,
                      centiseconds / 100 % 60, centiseconds % 100);
        text += tag;
        text += "Line " + std::to_string(i + 1) + " of the lesson, read slowly.|第" +
                std::to_string(i + 1) + "行课文，慢慢地读。\r\n";
    }
    return text;
}

void WriteLesson(const std::string& path, TextEncoding encoding, int lines = kLines) {
    WriteFileAtomic(path, EncodeTextFile(LessonText(lines), TextForm{encoding, false, {}}));
}

void BM_ReadLrcFileIntoRows(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.File("lesson.lrc");
    WriteLesson(path, state.range(0) == 0 ? TextEncoding::Utf8 : TextEncoding::Gb18030);
    for (auto _ : state) {
        const SubtitleFileText file = ReadSubtitleFile(path);
        benchmark::DoNotOptimize(ReadLrcRows(file.text));
    }
    state.SetLabel(state.range(0) == 0 ? "UTF-8" : "GBK");
}
BENCHMARK(BM_ReadLrcFileIntoRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The whole button press: table shift, text rewrite and the atomic write.
void BM_ApplyTimeCorrection(benchmark::State& state) {
    test::PlayerRig rig;
    WriteLesson(rig.dir.File("lesson.lrc"), TextEncoding::Gb18030);
    rig.LoadTrack(rig.dir.File("lesson.mp3"));
    vorlan::test::EditFields(rig.player).timeOffsetText = "+100";
    for (auto _ : state) {
        rig.player.ApplyTimeCorrection();
    }
}
BENCHMARK(BM_ApplyTimeCorrection)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The text rewrite alone, without the table and the file.
void BM_CorrectSubtitleText(benchmark::State& state) {
    const std::string text = LessonText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CorrectSubtitleText(text, 0.1));
    }
}
BENCHMARK(BM_CorrectSubtitleText)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// A plain Python reading of the same file, timed inside Python (its start-up
// left out): decode, split into lines, one regular expression per line for
// the tags, sort by time. The peer our reader is held against.
constexpr const char* kPythonParse = R"(
import re, sys, time
path, encoding, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
tag = re.compile(r'\[(\d+):(\d+(?:\.\d+)?)\]')
times = []
for _ in range(runs):
    start = time.perf_counter()
    with open(path, 'rb') as f:
        text = f.read().decode(encoding)
    rows = []
    for line in text.splitlines():
        tags = tag.findall(line)
        body = tag.sub('', line)
        for minutes, seconds in tags:
            rows.append((int(minutes) * 60000 + float(seconds) * 1000, body))
    rows.sort(key=lambda row: row[0])
    times.append(time.perf_counter() - start)
times.sort()
print(times[len(times) // 2] * 1000)
)";

// The median milliseconds of Python's reading of `path` over `runs` runs;
// 0 when Python cannot be run.
double PythonParseMs(const std::string& path, const char* encoding, int runs) {
    test::TempDir dir;
    const std::string script = dir.File("parse.py");
    WriteFileAtomic(script, kPythonParse);
    const std::string command =
        "python3 " + script + " " + path + " " + encoding + " " + std::to_string(runs);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    double ms = 0;
    if (std::fscanf(pipe, "%lf", &ms) != 1) {
        ms = 0;
    }
    ::pclose(pipe);
    return ms;
}

// The page faults the process has taken so far (each a page of memory the
// system handed over afresh).
long PageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct OursParse {
    double ms = 0;      // median milliseconds of a reading
    double faults = 0;  // median page faults of a reading
};

// `runs` of our reading of `path` into rows, from the file on disk. With
// `trimmed`, the allocator gives its free memory back to the system before
// each one (as the player's working-set trim does), so that every reading
// takes its memory afresh, as the first one after a trim does.
OursParse OursParseOf(const std::string& path, int runs, bool trimmed) {
    std::vector<double> times;
    std::vector<double> faults;
    for (int run = 0; run < runs; ++run) {
        if (trimmed) {
            ::malloc_trim(0);
        }
        const long faultsBefore = PageFaults();
        const auto start = std::chrono::steady_clock::now();
        {
            const SubtitleFileText file = ReadSubtitleFile(path);
            benchmark::DoNotOptimize(ReadLrcRows(file.text));
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        faults.push_back(static_cast<double>(PageFaults() - faultsBefore));
    }
    std::sort(times.begin(), times.end());
    std::sort(faults.begin(), faults.end());
    return {times[times.size() / 2], faults[faults.size() / 2]};
}

// Our reading of a lesson file into rows beside Python's of the same file in
// the same run, at 10,000 and at 100,000 lines: the median of each, how many
// times faster ours is, and how each grows with ten times the lines (linear
// growth is about 10), with the page faults of each of our readings; and
// ours again with the allocator trimmed before each reading, where the
// 10,000 lines too take their memory afresh. The argument is the encoding
// (0 UTF-8, 1 GBK).
void BM_ReadLrcBesidePython(benchmark::State& state) {
    constexpr int kRuns = 21;
    const bool gbk = state.range(0) == 1;
    const TextEncoding encoding = gbk ? TextEncoding::Gb18030 : TextEncoding::Utf8;
    const char* pythonEncoding = gbk ? "gb18030" : "utf-8";
    test::TempDir dir;
    const std::string small = dir.File("small.lrc");
    const std::string large = dir.File("large.lrc");
    WriteLesson(small, encoding, kLines);
    WriteLesson(large, encoding, kLines * 10);
    OursParse small10k;
    OursParse large100k;
    OursParse trimmedSmall10k;
    OursParse trimmedLarge100k;
    for (auto _ : state) {
        small10k = OursParseOf(small, kRuns, false);
        large100k = OursParseOf(large, kRuns, false);
        trimmedSmall10k = OursParseOf(small, kRuns, true);
        trimmedLarge100k = OursParseOf(large, kRuns, true);
    }
    const double oursSmall = small10k.ms;
    const double oursLarge = large100k.ms;
    const double pythonSmall = PythonParseMs(small, pythonEncoding, kRuns);
    const double pythonLarge = PythonParseMs(large, pythonEncoding, kRuns);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    state.counters["ours_10k_ms"] = oursSmall;
    state.counters["ours_100k_ms"] = oursLarge;
    state.counters["ten_times_10k_ms"] = 10 * oursSmall;
    state.counters["python_10k_ms"] = pythonSmall;
    state.counters["python_100k_ms"] = pythonLarge;
    state.counters["python_over_ours_10k"] = ratio(pythonSmall, oursSmall);
    state.counters["python_over_ours_100k"] = ratio(pythonLarge, oursLarge);
    state.counters["ours_growth"] = ratio(oursLarge, oursSmall);
    state.counters["faults_10k"] = small10k.faults;
    state.counters["faults_100k"] = large100k.faults;
    state.counters["trimmed_10k_ms"] = trimmedSmall10k.ms;
    state.counters["trimmed_100k_ms"] = trimmedLarge100k.ms;
    state.counters["trimmed_growth"] = ratio(trimmedLarge100k.ms, trimmedSmall10k.ms);
    state.counters["python_growth"] = ratio(pythonLarge, pythonSmall);
    state.SetLabel(gbk ? "GBK" : "UTF-8");
}
BENCHMARK(BM_ReadLrcBesidePython)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
