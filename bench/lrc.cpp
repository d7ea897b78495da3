// Reading a 10,000-line LRC file into subtitle rows, and one time correction
// of it, as the learner's actions run them: from the file on disk, through
// the Player, with the corrected file written back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/Player.h"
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
std::string LessonText() {
    std::string text = "[ti:Lesson]\r\n[ar:Teacher]\r\n[al:Course]\r\n";
    for (int i = 0; i < kLines; ++i) {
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

void WriteLesson(const std::string& path, TextEncoding encoding) {
    WriteFileAtomic(path, EncodeTextFile(LessonText(), TextForm{encoding, false, {}}));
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

}  // namespace

BENCHMARK_MAIN();
