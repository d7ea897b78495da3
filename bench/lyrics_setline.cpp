// What one LyricsWindow::SetLine costs: a 20-character Chinese line in the
// start-up font (微软雅黑 or its fallback, 70 px, bold) across a 1920-pixel
// work area, 300 pixels high. Two lines alternate so that every call draws
// anew.
//
// SetLine: the whole call with the window shown, as during playback (the
// image drawn, the input mask made, the window repainted).
// SetLineNoWindow: the drawing alone, without a window.
// SetLineAgain: the same line given again, as on each pass of a repeated
// line, with the window shown.
//
// Needs a display (scripts/bench starts one); without one it draws offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <optional>

#include "ui/LyricsWindow.h"

namespace {

constexpr const char* kLines[] = {"我们今天一起学习英语口语和听力的好方法吧",
                                  "他每天早上六点起床以后就去公园里跑步锻炼"};

vorlan::LyricsDesktop WideDesktop() {
    return {0, QRect(0, 0, 1920, 1040)};
}

// SetLine in the start-up font, alternating the two lines, or giving the
// first one again and again.
void RunSetLine(benchmark::State& state, vorlan::LyricsWindow& window, bool again = false) {
    window.ApplyFont("微软雅黑", 70, true, false, false);
    int n = 0;
    for (auto _ : state) {
        window.SetLine(kLines[again ? 0 : n & 1], 0);
        ++n;
    }
}

// The window as the program opens it, shown.
void OpenShown(vorlan::LyricsWindow& window) {
    window.Create(std::nullopt, 300);
    window.SetDraggable(true);
    window.SetNoClose(true);
    QApplication::processEvents();
}

void SetLine(benchmark::State& state) {
    vorlan::LyricsWindow window(WideDesktop);
    OpenShown(window);
    RunSetLine(state, window);
}
BENCHMARK(SetLine)->Unit(benchmark::kMillisecond);

void SetLineAgain(benchmark::State& state) {
    vorlan::LyricsWindow window(WideDesktop);
    OpenShown(window);
    RunSetLine(state, window, true);
}
BENCHMARK(SetLineAgain)->Unit(benchmark::kMillisecond);

void SetLineNoWindow(benchmark::State& state) {
    vorlan::LyricsWindow window(WideDesktop);
    window.Create(std::nullopt, 300);
    window.Destroy();
    RunSetLine(state, window);
}
BENCHMARK(SetLineNoWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
