// What 字体设置.ini costs when it is large: the start-up (StartUp and
// FinishStartUp, which read the display settings, the kept choices and the
// home pages) with a small file and with one of 57 MB, and one click on a
// check box (SetSingleLineCheck, which keeps every choice) with the large
// file. The 57 MB are a million lines of another program's keys, in a
// section of their own (/0) or inside the section of the kept choices (/1).
//
// Each iteration's time is the CPU time the thread used, as the scheduler
// counts it (CLOCK_THREAD_CPUTIME_ID); the median of 5
// repetitions is reported. The goals: start-up with the large file within
// 1 s of the small one, a click under 50 ms. A file this large is written on
// the settings file's own writer thread: the click's time is the window
// thread's; beside it, kept_cpu_ms is the CPU time the whole process took to
// keep the choice, from the click until the file is on disk, the kernel's
// copying of the whole file into a new one included (about 45 ms for 57 MB
// on the development machine).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/display/DisplaySettings.h"
#include "core/player/Player.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/Figures.h"
#include "support/PlayerRig.h"

namespace {

constexpr int kBulkLines = 1'000'000;

// A settings file as the player writes it, and, when `bulk`, a million lines
// of another program's keys: in their own section, or among the kept choices.
std::string SettingsBytes(bool bulk, bool bulkAmongChoices) {
    std::string text =
        "[字幕框设置]\r\n字体名称=楷体\r\n字体大小=20\r\n[字幕列表颜色配置]\r\n字幕框背景颜色="
        "255\r\n"
        "[官网]\r\n主页=https://example.org/\r\n[学习设置]\r\n复读方式=默认\r\n音量=40\r\n";
    if (bulk) {
        if (!bulkAmongChoices) {
            text += "[其他程序]\r\n";
        }
        for (int i = 0; i < kBulkLines; ++i) {
            text += "记录";
            text += std::to_string(i);
            text += "=某个程序留下的一行文字 some words\r\n";
        }
    }
    return vorlan::Utf8ToGb18030(text);
}

struct SettingsFolder {
    explicit SettingsFolder(bool bulk, bool bulkAmongChoices) {
        vorlan::WriteFileAtomic(dir.File("字体设置.ini"), SettingsBytes(bulk, bulkAmongChoices));
    }
    vorlan::test::TempDir dir;
};

void StartUp(benchmark::State& state, bool bulk) {
    const SettingsFolder folder(bulk, state.range(0) != 0);
    for (auto _ : state) {
        vorlan::test::PlayerRig rig(folder.dir.Path());
        const double before = vorlan::test::ThreadCpuSeconds();
        rig.player.StartUp(rig.hotkeys);
        rig.player.FinishStartUp();
        state.SetIterationTime(vorlan::test::ThreadCpuSeconds() - before);
        if (rig.player.Display().boxFont.name != "楷体") {
            state.SkipWithError("the settings were not read");
        }
    }
}

void BM_StartUpSmallFile(benchmark::State& state) {
    StartUp(state, false);
}
BENCHMARK(BM_StartUpSmallFile)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StartUpLargeFile(benchmark::State& state) {
    StartUp(state, true);
}
BENCHMARK(BM_StartUpLargeFile)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CheckBoxClickLargeFile(benchmark::State& state) {
    const SettingsFolder folder(true, state.range(0) != 0);
    vorlan::test::PlayerRig rig(folder.dir.Path());
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    bool checked = rig.player.GetStateFields().singleLineChecked;
    const std::string path = vorlan::DisplaySettingsPath(folder.dir.Path());
    std::vector<double> keptMs;
    for (auto _ : state) {
        checked = !checked;
        const double processBefore = vorlan::test::ProcessCpuSeconds();
        const double before = vorlan::test::ThreadCpuSeconds();
        rig.player.SetSingleLineCheck(checked);
        state.SetIterationTime(vorlan::test::ThreadCpuSeconds() - before);
        vorlan::ProfileFile::WaitForWrites(path);
        keptMs.push_back(1000.0 * (vorlan::test::ProcessCpuSeconds() - processBefore));
    }
    state.counters["kept_cpu_ms"] = vorlan::test::Median(keptMs);
    if (vorlan::ReadProfileString(path, "学习设置", "单行字幕", "") != (checked ? "真" : "假")) {
        state.SkipWithError("the choice was not kept");
    }
}
BENCHMARK(BM_CheckBoxClickLargeFile)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
