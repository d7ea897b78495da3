// What one PlaybackTick costs on the virtual player: a tick on which nothing
// changes (the middle of a line, count 3), and a tick that moves to the next
// line (count 1, the media one line further on each time).
//
// The track has 4000 one-second lines of ordinary length; the lyrics window
// and the window's services do nothing. The time reported is the median of
// 5 repetitions, per tick.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/player/Player.h"
#include "support/PlayerRig.h"

namespace {

constexpr int kLines = 4000;

class QuietHost : public vorlan::PlayerHost {
  public:
    void ShowTip(vorlan::Tip, std::string_view) override {}
    void RunLater(int, std::function<void()> then) override { then(); }
    void OpenFolder(const std::string&) override {}
    vorlan::LocalDateTime Now() override { return {}; }
};

class QuietLyrics : public vorlan::LyricsDisplay {
  public:
    void SetLines(const vorlan::LyricsLines&) override {}
    void Show() override {}
    void Hide() override {}
    void ApplyFont(const std::string&, int, bool, bool, bool) override {}
};

// A loaded track of kLines lines, one a second, playing from 0.
struct LoadedTrack
    : vorlan::test::PlayerRigWith<vorlan::VirtualMediaPlayer, QuietHost, QuietLyrics> {
    explicit LoadedTrack(const char* count) {
        std::ofstream lrc(dir.File("track.lrc"), std::ios::binary);
        for (int line = 0; line < kLines; ++line) {
            const int minutes = line / 60;
            const int seconds = line % 60;
            lrc << '[' << (minutes < 10 ? "0" : "") << minutes << ':' << (seconds < 10 ? "0" : "")
                << seconds << ".00]Line " << line
                << ": the learner repeats this sentence aloud.\r\n";
        }
        lrc.close();
        media.SetMediaLengthMs((kLines + 1) * 1000LL);
        SetRepeat(count);
        player.AddPlaylistEntry(dir.File("track.mp3"));
    }
    void Start() {
        player.PlaylistRowDoubleClicked(0);
        media.ClearEvents();
        player.TakeChanges();
    }
};

void BM_QuietTick(benchmark::State& state) {
    LoadedTrack track("3");
    track.Start();
    track.media.Advance(500);
    for (auto _ : state) {
        track.player.PlaybackTick();
    }
    if (track.player.TakeChanges() != 0 || track.player.Table().CurrentRow() != 0) {
        state.SkipWithError("the tick was not quiet");
    }
}
BENCHMARK(BM_QuietTick)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MovingTick(benchmark::State& state) {
    LoadedTrack track("1");
    track.Start();
    track.media.Advance(1);
    int row = 0;
    for (auto _ : state) {
        if (row == kLines - 2) {
            state.PauseTiming();
            track.Start();
            track.media.Advance(1);
            row = 0;
            state.ResumeTiming();
        }
        track.media.Advance(1000);
        track.player.PlaybackTick();
        ++row;
    }
    if (track.player.Table().CurrentRow() != row) {
        state.SkipWithError("the tick did not move on");
    }
}
BENCHMARK(BM_MovingTick)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
