// The headless simulator: the whole player on a VirtualMediaPlayer whose
// clock moves only by ticks, so anyone can watch the repeat engine tick by
// tick. One track, the given subtitle file, is the only playlist entry and
// plays in the order "顺序播放".
//
// The clock: tick k first moves a playing media by the tick length times the
// speed (never beyond its end), then runs PlaybackTick when the engine's timer runs
// (period 1). Actions of the learner run between two ticks, as the window's
// handlers would. With `sleep` the timer sleeps as the window's does: after
// each tick for as long as the engine allows (Player::TickSleepMs), and any
// action wakes it at once; what is printed is the same either way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/player/Player.h"
#include "core/sim/VirtualMediaPlayer.h"

namespace vorlan {

// An action of the learner between tick `tick` and the next (tick 0: before
// tick 1): "jump=ROW" (pointer over that row, or over none when ROW is not a
// row of the table, then a left click), "repeat", "pause", "resume",
// "count=TEXT" (a count chosen in the count box), "mode=TEXT" (a mode chosen).
struct SimulationAction {
    std::int64_t tick = 0;
    std::string action;
};

struct SimulationOptions {
    std::string subtitleFile;  // read as the track's subtitle file
    std::int64_t lengthMs = 0;
    // The mode and count chosen before the start; the program's own start
    // values when not given.
    std::string mode = StateFields{}.repeatModeText;
    std::string count = StateFields{}.repeatCountText;
    bool pairs = false;  // line-pair display instead of single lines
    std::int64_t tickMs = 1;
    std::int64_t maxTicks = -1;  // -1: 10 * lengthMs / tickMs + 1000
    bool sleep = false;          // the engine's timer sleeps while it may
    // The speed box's item that plays in real time (the speed menu's item
    // checked); empty: speed 1, the speed menu's item unchecked.
    std::string speedText;
    // The pause to speak and the speed steps chosen ("跟读停顿", "逐遍变速");
    // empty: none. With either, each line also says whether the pause to
    // speak holds and the speed the media plays at.
    std::string speakPauseText;
    std::string speedStepsText;
    std::vector<SimulationAction> actions;
};

// Reads the arguments of "vorlan-cli simulate" (after the command's name):
// FILE --length-ms N [--mode TEXT] [--count TEXT] [--pairs] [--tick-ms T]
// [--max-ticks K] [--sleep] [--speed F] [--speak-pause L] [--speed-steps S,S...]
// [--at TICK:ACTION]... L is a pause to speak in line lengths (0.5, 1, 1.5,
// 2) and S,S... the speeds of a line's passes (0.75,1 / 0.75,1,1.25 /
// 0.5,0.75,1), as the choices offer them. On a bad argument
// returns nothing and puts a one-line reason in `error`, which begins with
// kUnknownOption when an option is none of these. F is 1 or a speed
// of the speed box played in real time (1 + its tempo change / 100: 0.33,
// 0.5, ..., 1.3, ..., 3); the clock then moves F × T media ms a tick.
inline constexpr std::string_view kUnknownOption = "unrecognized option ";
std::optional<SimulationOptions> ParseSimulationArgs(const std::vector<std::string>& args,
                                                     std::string& error);

// The state the simulator reports after a step.
struct SimulationLine {
    std::string label;  // "0" for the start, "k" after tick k, "k!" after an action
    std::int64_t positionMs = 0;
    int row = -1;
    std::string counter;
    int lineEndPassed = 0;
    bool muted = false;
    std::optional<std::int64_t> play;  // argument of the step's last Play
    bool stop = false;                 // the step called Stop
    // With a pause to speak or speed steps chosen: whether the pause holds,
    // and the media's speed.
    std::optional<bool> speaking;
    std::optional<double> speed;

    // "label pos=P row=R counter=C passed=F muted=M[ play=ms][ stop]", then
    // " speak=S speed=X" with the choices that add them.
    std::string Format() const;
    // Whether row, counter, flag, muting, the pause to speak or the speed differ.
    bool StateDiffers(const SimulationLine& other) const;
};

class Simulator {
  public:
    // Sets up the virtual media of `options.lengthMs` and a private data
    // folder holding the track; the start values of the program, then the
    // mode, count and display of `options`. Nothing plays until Start.
    // Fails (IsReady false, Error set) when the subtitle file cannot be read.
    explicit Simulator(const SimulationOptions& options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool IsReady() const { return player_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Starts the entry as a double-click on it would; the line "0".
    SimulationLine Start();
    // Tick k = TickCount() + 1.
    SimulationLine Tick();
    // Runs one learner action; false when the action is not one of the forms
    // above. `line` gets the state after it, labelled "k!".
    bool Act(const std::string& action, SimulationLine& line);

    std::int64_t TickCount() const { return tick_; }
    // How many of the ticks ran the engine (all of them unless it sleeps).
    std::int64_t EngineTicks() const { return engineTicks_; }
    Player& GetPlayer() { return *player_; }
    VirtualMediaPlayer& Media() { return media_; }
    // Every call to the media and the volume since the start, in order, with
    // the tick it was made on (0 for the start and actions before tick 1).
    struct MediaCall {
        std::int64_t tick;
        VirtualMediaPlayer::Call call;
        std::int64_t argument;
    };
    const std::vector<MediaCall>& MediaCalls() const { return mediaCalls_; }

  private:
    class QuietHost;
    class QuietLyrics;
    SimulationLine Snapshot(std::string label);

    // Wakes the engine's timer: the next tick runs the engine.
    void Wake() {
        asleep_ = false;
        wakeAtMs_ = 0;
    }

    std::int64_t tickMs_;
    std::int64_t tick_ = 0;
    bool sleep_ = false;
    bool reportsPasses_ = false;  // the lines say the pause to speak and the speed
    bool asleep_ = false;         // until an action wakes it
    std::int64_t wakeAtMs_ = 0;   // the clock's time of the next engine tick
    std::int64_t engineTicks_ = 0;
    std::string folder_;
    std::string error_;
    VirtualMediaPlayer media_;
    std::unique_ptr<QuietHost> host_;
    std::unique_ptr<QuietLyrics> lyrics_;
    std::unique_ptr<Player> player_;
    std::vector<MediaCall> mediaCalls_;
};

// Runs a whole simulation as "vorlan-cli simulate" does, handing each output
// line (without line break) to `print`. Returns false with a one-line reason
// in `error` when the subtitle file cannot be read or an action is bad.
bool RunSimulation(const SimulationOptions& options,
                   const std::function<void(const std::string&)>& print, std::string& error);

}  // namespace vorlan
