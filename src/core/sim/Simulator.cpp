/*
 * Drives the player against a virtual media clock and turns its steps into lines of text. Command
 * arguments become a SimulationOptions, from which the Simulator's constructor builds a player
 * over a temporary folder; RunSimulation then calls Start once and alternates the learner's
 * actions with Tick. Both Tick and Act change the player first and end in Snapshot, which drains
 * the media's recorded calls and reads the state they left. The tick count, the engine's sleep
 * state and the list of media calls are shared between these steps. IsReady has to be true before
 * Start, Tick or Act, since they use the player without a check.
 */
#include "core/sim/Simulator.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/text/Text.h"

namespace vorlan {

namespace {

// The speed box's item whose real-time speed is `text` read as a decimal
// number; empty for 1; nothing for any other text.
// A plain decimal number ("0.75", "2"), the whole text.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    // The fixed format leaves an exponent unread, so "1e1" stops after "1" and is refused by the
    // end check below. Leading blanks and a plus sign are not accepted either.
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Two kinds of emptiness are kept apart: an empty string is the valid speed 1, for which the
// constructor leaves the speed box alone, while nullopt means no item has this speed and the
// argument is refused.
std::optional<std::string> SpeedTextOf(std::string_view text) {
    const std::optional<double> parsed = ParseNumber(text);
    if (!parsed) {
        return std::nullopt;
    }
    const double value = *parsed;
    if (value == 1.0) {
        return std::string();
    }
    // The item's speed is computed from its row, so it may differ from the parsed decimal in the
    // last bits; the small tolerance lets a text such as "0.33" still find its item.
    for (const SpeedRow& row : kSpeedTable) {
        if (std::abs(RealTimeSpeed(row) - value) < 1e-9) {
            return std::string(row.speedText);
        }
    }
    return std::nullopt;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr cuts the count to what is there, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The pause to speak of `value` line lengths ("1", "0.5").
const SpeakPauseItem* SpeakPauseOf(std::string_view value) {
    // A text that is no number leaves `lengths` empty, which no item matches, so the result is
    // null. Items with no positive length are passed over, so "0" finds nothing.
    const std::optional<double> lengths = ParseNumber(value);
    for (const SpeakPauseItem& item : kSpeakPauses) {
        if (lengths && item.lineLengths > 0 && item.lineLengths == *lengths) {
            return &item;
        }
    }
    return nullptr;
}

// The speed steps "0.75,1,1.25".
const SpeedStepsItem* SpeedStepsOf(std::string_view value) {
    // The speeds are compared as numbers and in order: "0.750,1.0" matches the item for 0.75 and
    // 1, while "1,0.75" does not. One part that is no number, such as the empty one in "0.75,",
    // refuses the whole text.
    std::vector<double> speeds;
    for (const std::string_view part : SplitText(value, ",")) {
        const std::optional<double> speed = ParseNumber(part);
        if (!speed) {
            return nullptr;
        }
        speeds.push_back(*speed);
    }
    for (const SpeedStepsItem& item : kSpeedSteps) {
        // The count is compared first, so "0.75,1" cannot match the longer item that merely begins
        // with the same two speeds.
        if (item.count > 0 && static_cast<std::size_t>(item.count) == speeds.size() &&
            std::equal(speeds.begin(), speeds.end(), item.speeds.begin())) {
            return &item;
        }
    }
    return nullptr;
}

// Checks the form alone: any text after "count=" or "mode=" passes, and a jump's row may lie
// outside the table. Act relies on this check when it takes the row's number without testing it
// again.
bool IsValidAction(std::string_view action) {
    if (action == "repeat" || action == "pause" || action == "resume") {
        return true;
    }
    if (StartsWith(action, "jump=")) {
        return ParseInteger(action.substr(5), true).has_value();
    }
    return StartsWith(action, "count=") || StartsWith(action, "mode=");
}

}  // namespace

std::optional<SimulationOptions> ParseSimulationArgs(const std::vector<std::string>& args,
                                                     std::string& error) {
    SimulationOptions options;
    bool haveFile = false;
    bool haveLength = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--pairs") {
            options.pairs = true;
            continue;
        }
        if (arg == "--sleep") {
            options.sleep = true;
            continue;
        }
        if (StartsWith(arg, "--")) {
            // The name is checked before a value is looked for, so an unknown option in last place
            // is reported as unknown and not as lacking a value.
            if (arg != "--length-ms" && arg != "--mode" && arg != "--count" && arg != "--tick-ms" &&
                arg != "--max-ticks" && arg != "--speed" && arg != "--at" &&
                arg != "--speak-pause" && arg != "--speed-steps") {
                error = std::string(kUnknownOption) + "'" + arg + "'";
                return std::nullopt;
            }
            if (i + 1 == args.size()) {
                error = "option " + arg + " needs a value";
                return std::nullopt;
            }
            // Moving `i` here consumes the value, so the loop does not read it as an argument of
            // its own, even when it begins with "--".
            const std::string& value = args[++i];
            if (arg == "--mode") {
                options.mode = value;
            } else if (arg == "--count") {
                options.count = value;
            } else if (arg == "--speed") {
                const std::optional<std::string> speedText = SpeedTextOf(value);
                if (!speedText) {
                    error = "bad value for --speed: " + value +
                            " (1, or a speed of the speed box: 0.33, 0.5 ... 3)";
                    return std::nullopt;
                }
                options.speedText = *speedText;
            } else if (arg == "--speak-pause") {
                const SpeakPauseItem* item = SpeakPauseOf(value);
                if (item == nullptr) {
                    error = "bad value for --speak-pause: " + value + " (0.5, 1, 1.5 or 2)";
                    return std::nullopt;
                }
                options.speakPauseText = item->text;
            } else if (arg == "--speed-steps") {
                const SpeedStepsItem* item = SpeedStepsOf(value);
                if (item == nullptr) {
                    error = "bad value for --speed-steps: " + value +
                            " (0.75,1 or 0.75,1,1.25 or 0.5,0.75,1)";
                    return std::nullopt;
                }
                options.speedStepsText = item->text;
            } else if (arg == "--at") {
                // The first colon divides the text and later ones stay in the action:
                // "12:mode=a:b" gives tick 12 and the action "mode=a:b". Without a colon `tick`
                // stays empty and the argument is refused.
                const std::size_t colon = value.find(':');
                const std::optional<std::int64_t> tick =
                    colon == std::string::npos
                        ? std::nullopt
                        : ParseInteger(std::string_view(value).substr(0, colon), false);
                const std::string action =
                    colon == std::string::npos ? "" : value.substr(colon + 1);
                if (!tick || !IsValidAction(action)) {
                    error = "bad --at " + value + " (TICK:ACTION)";
                    return std::nullopt;
                }
                options.actions.push_back({*tick, action});
            } else {
                // What is left here is --length-ms, --tick-ms or --max-ticks. A tick length below
                // 1 is refused because the clock would stand still and RunSimulation divides by
                // it.
                const std::optional<std::int64_t> number = ParseInteger(value, false);
                const bool isTick = arg == "--tick-ms";
                if (!number || (isTick && *number < 1)) {
                    error = "bad value for " + arg + ": " + value;
                    return std::nullopt;
                }
                if (arg == "--length-ms") {
                    options.lengthMs = *number;
                    haveLength = true;
                } else if (isTick) {
                    options.tickMs = *number;
                } else {
                    options.maxTicks = *number;
                }
            }
            continue;
        }
        // Whatever does not begin with "--" counts as the file, including a text with a single
        // dash.
        if (haveFile) {
            error = "more than one FILE: " + arg;
            return std::nullopt;
        }
        options.subtitleFile = arg;
        haveFile = true;
    }
    if (!haveFile) {
        error = "missing FILE";
        return std::nullopt;
    }
    if (!haveLength) {
        error = "missing --length-ms";
        return std::nullopt;
    }
    return options;
}

std::string SimulationLine::Format() const {
    std::string text = label;
    text += " pos=";
    text += std::to_string(positionMs);
    text += " row=";
    text += std::to_string(row);
    text += " counter=";
    text += counter;
    text += " passed=";
    text += std::to_string(lineEndPassed);
    text += muted ? " muted=1" : " muted=0";
    if (play) {
        text += " play=";
        text += std::to_string(*play);
    }
    if (stop) {
        text += " stop";
    }
    if (speaking) {
        text += *speaking ? " speak=1" : " speak=0";
    }
    if (speed) {
        text += " speed=" + NumberToText(*speed);
    }
    return text;
}

bool SimulationLine::StateDiffers(const SimulationLine& other) const {
    // Position, label, play and stop are left out: the position moves on almost every tick of a
    // playing media and would make each one look new, and RunSimulation tests play and stop
    // itself.
    return row != other.row || counter != other.counter || lineEndPassed != other.lineEndPassed ||
           muted != other.muted || speaking != other.speaking || speed != other.speed;
}

// The window's services, of which the simulation needs none.
class Simulator::QuietHost : public PlayerHost {
  public:
    void ShowTip(Tip, std::string_view) override {}
    // The delay is ignored and the callback runs at once, inside the call that asked for it, so no
    // step depends on real time.
    void RunLater(int, std::function<void()> then) override { then(); }
    void OpenFolder(const std::string&) override {}
    // A fixed, default time keeps runs independent of the system clock.
    LocalDateTime Now() override { return {}; }
};

class Simulator::QuietLyrics : public LyricsDisplay {
  public:
    void SetLines(const LyricsLines&) override {}
    void Show() override {}
    void Hide() override {}
    void ApplyFont(const std::string&, int, bool, bool, bool) override {}
};

// Each failure returns before `player_` is made, which is what IsReady tests. `folder_` is set
// only once the folder exists, so the destructor removes it even when the copy into it fails.
Simulator::Simulator(const SimulationOptions& options)
    : tickMs_(options.tickMs),
      sleep_(options.sleep),
      host_(std::make_unique<QuietHost>()),
      lyrics_(std::make_unique<QuietLyrics>()) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(options.subtitleFile, ec)) {
        error_ = "cannot read " + options.subtitleFile;
        return;
    }
    // mkdtemp writes the name it chose over the X characters in this string, so `pattern` holds
    // the real path afterwards. The error code of the temporary folder's lookup is tested first,
    // in the same condition.
    std::string pattern = (fs::temp_directory_path(ec) / "vorlan-sim-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a temporary folder";
        return;
    }
    folder_ = pattern;
    // The track "track.mp3" need not exist; its subtitle file is a copy of
    // the given file under the name the track pairs with.
    if (!fs::copy_file(options.subtitleFile, folder_ + "/track.lrc", ec)) {
        error_ = "cannot read " + options.subtitleFile;
        return;
    }

    media_.SetMediaLengthMs(options.lengthMs);
    // The one virtual media is passed for both of the first two services. `player_` is declared
    // after the media, host and lyrics, so it is destroyed before them.
    player_ = std::make_unique<Player>(PlayerContext{media_, media_, *host_, *lyrics_, folder_});
    player_->ChooseRepeatMode(options.mode);
    player_->ChooseRepeatCount(options.count);
    player_->SetSingleLineCheck(!options.pairs);
    if (!options.speedText.empty()) {
        player_->ChooseSpeed(options.speedText);
        player_->SetRealTimeSpeed(true);
    }
    if (!options.speakPauseText.empty()) {
        player_->ChooseSpeakPause(options.speakPauseText);
    }
    if (!options.speedStepsText.empty()) {
        player_->ChooseSpeedSteps(options.speedStepsText);
    }
    // Either choice adds the pause and the speed to the lines; --speed alone does not.
    reportsPasses_ = !options.speakPauseText.empty() || !options.speedStepsText.empty();
    player_->AddPlaylistEntry(folder_ + "/track.mp3");
    // The choices set the volume before the run: no step of it.
    media_.TakeEvents();
}

Simulator::~Simulator() {
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

SimulationLine Simulator::Snapshot(std::string label) {
    SimulationLine line;
    line.label = std::move(label);
    // Taking the events empties the media's record, so each step calls Snapshot once and sees its
    // own calls. With several Play calls in a step the line keeps the last argument, while
    // `mediaCalls_` keeps each of them. An action after tick 5 is recorded under 5 as well.
    for (const VirtualMediaPlayer::Event& event : media_.TakeEvents()) {
        mediaCalls_.push_back({tick_, event.call, event.argument});
        if (event.call == VirtualMediaPlayer::Call::Play) {
            line.play = event.argument;
        } else if (event.call == VirtualMediaPlayer::Call::Stop) {
            line.stop = true;
        }
    }
    const StateFields& state = player_->GetStateFields();
    line.positionMs = media_.PositionMs();
    line.row = player_->Table().CurrentRow();
    line.counter = state.repeatCounter;
    line.lineEndPassed = player_->LineEndPassed();
    line.muted = media_.IsMuted();
    if (reportsPasses_) {
        line.speaking = player_->InSpeakPause();
        line.speed = player_->PlaybackSpeed();
    }
    return line;
}

SimulationLine Simulator::Start() {
    player_->PlaylistRowDoubleClicked(0);
    Wake();
    SimulationLine line = Snapshot("0");
    // The start itself stops and restarts the player; only later steps
    // report their calls.
    line.play.reset();
    // Only the line forgets these calls; MediaCalls still lists them under tick 0.
    line.stop = false;
    player_->TakeChanges();
    return line;
}

SimulationLine Simulator::Tick() {
    ++tick_;
    media_.Advance(tickMs_);
    const std::int64_t now = tick_ * tickMs_;
    // Without `sleep_` the engine runs on each tick while its timer period is 1. With it, the tick
    // must also have reached `wakeAtMs_`: with 4 ms ticks, a sleep of 5 ms asked for at tick 10
    // (40 ms) ends at 45, so tick 11 (44 ms) moves the media alone and tick 12 (48 ms) runs the
    // engine.
    if (player_->GetStateFields().playbackTimerPeriod == 1 &&
        (!sleep_ || (!asleep_ && now >= wakeAtMs_))) {
        player_->PlaybackTick();
        ++engineTicks_;
        const std::int64_t sleepMs = player_->TickSleepMs();
        asleep_ = sleepMs == Player::kSleepUntilWoken;
        // At least 1 ms is added, which the next tick always reaches because ticks are 1 ms or
        // longer. When the engine sleeps until woken, `asleep_` holds it back whatever this time
        // says, until Wake clears it.
        wakeAtMs_ = now + std::max<std::int64_t>(sleepMs, 1);
    }
    player_->TakeChanges();
    return Snapshot(std::to_string(tick_));
}

bool Simulator::Act(const std::string& action, SimulationLine& line) {
    // A refused action leaves the player, the media and `line` untouched.
    if (!IsValidAction(action)) {
        return false;
    }
    Player& player = *player_;
    if (action == "repeat") {
        player.RepeatCurrentLine();
    } else if (action == "pause") {
        player.PausePlayback();
    } else if (action == "resume") {
        player.ResumePlayback();
    } else if (StartsWith(action, "count=")) {
        player.ChooseRepeatCount(action.substr(6));
    } else if (StartsWith(action, "mode=")) {
        player.ChooseRepeatMode(action.substr(5));
    } else {
        const std::int64_t row = *ParseInteger(std::string_view(action).substr(5), true);
        // The range is tested on the 64-bit number before it is narrowed, so a huge row such as
        // 4294967296 becomes -1 and does not wrap round to row 0.
        const bool isRow = row >= 0 && row < player.Table().RowCount();
        player.JumpToRow(isRow ? static_cast<int>(row) : -1);
    }
    player.TakeChanges();
    // The action may have changed what the engine has to do next, so an earlier sleep no longer
    // holds and the next tick may run it.
    Wake();
    line = Snapshot(std::to_string(tick_) + "!");
    return true;
}

bool RunSimulation(const SimulationOptions& options,
                   const std::function<void(const std::string&)>& print, std::string& error) {
    // Every action is checked before the simulator is made, so a bad one ends the run with nothing
    // printed.
    for (const SimulationAction& action : options.actions) {
        if (!IsValidAction(action.action)) {
            error = "bad action " + action.action;
            return false;
        }
    }
    Simulator simulator(options);
    if (!simulator.IsReady()) {
        error = simulator.Error();
        return false;
    }
    std::vector<SimulationAction> actions = options.actions;
    // The stable sort keeps actions of the same tick in the order given: "5:pause", "2:repeat",
    // "5:resume" run as repeat, pause, resume. `runActions` needs the ascending order, as it only
    // moves forward.
    std::stable_sort(
        actions.begin(), actions.end(),
        [](const SimulationAction& a, const SimulationAction& b) { return a.tick < b.tick; });
    auto nextAction = actions.begin();

    SimulationLine last = simulator.Start();
    print(last.Format());
    const auto runActions = [&](std::int64_t tick) {
        for (; nextAction != actions.end() && nextAction->tick == tick; ++nextAction) {
            // Act writes into `last`, so the following tick is compared with the state after the
            // action and does not print that change a second time.
            simulator.Act(nextAction->action, last);
            print(last.Format());
        }
    };

    // An action runs between its tick and the next, so only while the run
    // goes on.
    const std::int64_t maxTicks =
        options.maxTicks >= 0 ? options.maxTicks : 10 * options.lengthMs / options.tickMs + 1000;
    // Actions of tick k - 1 run just before tick k, so one given for tick 0 precedes the first
    // tick and one given for `maxTicks` is not reached. By default a 60000 ms media with 10 ms
    // ticks gets 10 * 60000 / 10 + 1000 = 61000 ticks.
    for (std::int64_t k = 1; k <= maxTicks; ++k) {
        runActions(k - 1);
        const SimulationLine line = simulator.Tick();
        if (line.StateDiffers(last) || line.play || line.stop) {
            last = line;
            print(last.Format());
        }
        // Only a Stop made during a tick ends the run. One made by an action was already taken
        // into that action's line, so it does not show here.
        if (line.stop) {
            break;
        }
    }
    return true;
}

}  // namespace vorlan
