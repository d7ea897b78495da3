// Converting a 10-minute lesson at "+30" in the real window (a display is
// needed; scripts/bench starts one), from the click on 变速 to the copy
// playing, beside running `lame --decode` and `soundstretch -tempo=30` by
// hand, one after the other, on the same file; once each, in one run.
//   conversion_s: the window's conversion, click to copy started;
//   by_hand_s: the two programs run by hand;
//   ratio_to_by_hand: conversion_s / by_hand_s (goal: at most 1.1);
//   longest_block_ms: the longest time the window's event loop went without
//     running a 1 ms timer during the conversion (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLessonMinutes = 10;

// A 10-minute lesson of a tone a minute, as a lesson's MP3 is made (44.1 kHz,
// 128 kbit/s), with its subtitles, a line a minute: a lesson without them
// would have its lines searched for while the conversion runs.
std::string MakeLesson(const vorlan::test::TempDir& dir) {
    const std::string track = dir.File("lesson.mp3");
    vorlan::test::MakeToneMp3(
        track, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(kLessonMinutes), 60000));
    std::ofstream subtitles(dir.File("lesson.lrc"), std::ios::binary);
    for (int minute = 0; minute < kLessonMinutes; ++minute) {
        subtitles << "[0" << minute << ":00.00]line " << minute + 1 << "\r\n";
    }
    return track;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_SpeedConversion(benchmark::State& state) {
    vorlan::test::TempDir lessonDir;
    const std::string track = MakeLesson(lessonDir);
    const std::string decoded = lessonDir.File("lesson.wav");
    const std::string converted = lessonDir.File("lesson1.wav");
    for (auto _ : state) {
        const Clock::time_point handStart = Clock::now();
        if (vorlan::test::RunTool("lame", {"--decode", track, decoded}) != 0 ||
            vorlan::test::RunTool("soundstretch", {decoded, converted, "-tempo=30"}) != 0) {
            state.SkipWithError("lame or soundstretch failed");
            return;
        }
        const double byHand = Seconds(Clock::now() - handStart);
        std::filesystem::remove(decoded);
        std::filesystem::remove(converted);

        vorlan::test::TempDir dataDir;
        vorlan::VirtualMediaPlayer media;
        media.SetMediaLengthMs(kLessonMinutes * 60000);
        vorlan::test::FakeHotkeys hotkeys;
        vorlan::MainWindow window(dataDir.Path(), {media, media, hotkeys});
        if (!window.Start({})) {
            state.SkipWithError("the window did not start");
            return;
        }
        window.show();
        window.OpenPaths({track});
        window.GetPlayer().SetSpeedCheck(true);
        window.GetPlayer().ChooseSpeed("+30");
        QApplication::processEvents();

        // The event loop's pulse: a 1 ms timer, and the longest gap between
        // two of its runs while the conversion goes on.
        double longestGapMs = 0;
        QElapsedTimer pulseClock;
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        pulse.setInterval(1);
        QObject::connect(&pulse, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, pulseClock.nsecsElapsed() / 1e6);
            pulseClock.restart();
        });
        QEventLoop loop;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!window.GetPlayer().Converting()) {
                loop.quit();
            }
        });

        auto* speedButton = window.findChild<QWidget*>(QStringLiteral("speedButton"));
        const Clock::time_point start = Clock::now();
        pulseClock.start();
        pulse.start();
        watch.start();
        QMetaObject::invokeMethod(speedButton, "click");
        loop.exec();
        const double conversion = Seconds(Clock::now() - start);
        pulse.stop();
        const bool playing = media.OpenPath() == converted;
        window.close();
        if (!playing) {
            state.SkipWithError("the copy did not play");
            return;
        }

        state.counters["conversion_s"] = conversion;
        state.counters["by_hand_s"] = byHand;
        state.counters["ratio_to_by_hand"] = conversion / byHand;
        state.counters["longest_block_ms"] = longestGapMs;
    }
}
BENCHMARK(BM_SpeedConversion)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
