// The repeat engine: the playback tick with its ten repeat modes, the line it
// follows (its bounds and whether it loops), the learner's own line control
// (a jump to a row, the line again, pause and resume), the volume each pass
// asks for and the speed the media plays at.
//
// The engine keeps nothing between ticks but whether the line's end was
// passed: every tick reads the fields afresh, so whatever another handler
// wrote in between takes effect at once. A tick on which nothing happens
// allocates nothing and marks nothing for the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/RepeatMode.h"
#include "core/stage/PlayerStage.h"

namespace vorlan {

class LineEngine {
  public:
    // What the engine asks of the rest of the player.
    class Events {
      public:
        // Shows the current row's line in the subtitle box and the lyrics window.
        virtual void ShowCurrentLine() = 0;
        // The media played to its end: the play order goes on.
        virtual void OnTrackEnd() = 0;
        // A tick finished the line that was current when it began (`row`):
        // its last pass is over and the engine moved on, or the media played
        // to its end. Reported once the tick has made all its decisions, so
        // that a line started here is not touched by the rest of the tick.
        virtual void OnLineDone(int row) = 0;
        // The learner paused or went on.
        virtual void OnPauseChanged() {}
        // A window to speak in opened on the current row, while the engine
        // runs: a pause to speak after a heard pass, or a muted pass. Each
        // pass and each pause is a window of its own.
        virtual void OnSpeakWindowOpened() = 0;
        // The window opened last closed: its end, a seek, a pause or stop,
        // the row or the pass moving on. Every opened window is closed once.
        virtual void OnSpeakWindowClosed() = 0;
        // The line that PlayLineBack played has ended, the engine paused.
        virtual void OnLinePlayedBack() = 0;

      protected:
        ~Events() = default;
    };

    LineEngine(PlayerStage& stage, Events& events) : stage_(stage), events_(events) {}

    void Tick();
    // How long the engine's timer may sleep after the last tick, in
    // milliseconds, before the next tick could decide anything that a tick
    // every millisecond would not: 0 to tick again at the next millisecond,
    // kSleepUntilWoken while nothing can happen until the learner acts (the
    // track stopped at its end). Every operation other than the tick may
    // change what the next tick decides: after one, tick at once.
    static constexpr std::int64_t kSleepUntilWoken = -1;
    std::int64_t TickSleepMs() const { return tickSleepMs_; }
    bool LineEndPassed() const { return lineEndPassed_; }

    // Where a line ends: the next row's start, for the last row the media's
    // length in whole seconds (a line chosen or reached); or the next row's
    // start alone, empty past the last row (a track as it is loaded).
    enum class LineEnd { NextStartOrLength, NextStart };
    // The line the engine follows: `row` from its start to its end, looping
    // from now on. The one way a line is armed.
    void ArmLine(int row, LineEnd end = LineEnd::NextStartOrLength);
    // The bounds of `row`, as ArmLine sets them, without arming.
    void SetLineBounds(int row, LineEnd end = LineEnd::NextStartOrLength);
    // A loaded track at its start: row 0 current, shown and armed, the
    // volume the mode begins a track with.
    void ArmTrackStart();
    // Opens the track's file and plays it from 0 at the speed asked for,
    // the engine running.
    void StartTrack();
    void MoveToNextLine();
    void CheckMediaEnd(bool resetCounter);
    void SyncRepeatCount();
    // A click on `row`: it becomes current and plays from its start as pass
    // 1, the engine running. Any row: -1 and a row past the end leave the
    // table without a current row, bounds as the rows give them.
    void JumpToRow(int row);
    // Plays `row` from its start as a line of its own, as a click on it
    // does but without taking the keyboard focus: pass 1 begins, and
    // nothing of the line before (a pass end it passed) carries over.
    void PlayLine(int row);
    // Plays the current line again from its start. It leaves the paused
    // state alone: while paused the media plays but the engine stays stopped
    // until the learner resumes.
    void RepeatCurrentLine();
    // Tells the media player whether pass `counter`, now beginning, is to be
    // heard again.
    void AnnounceRepeat(double counter);
    // Plays the current line once, heard, from its start, and pauses at its
    // end (OnLinePlayedBack): the line the learner's voice is heard after.
    // No pass is counted and no pause to speak follows it.
    void PlayLineBack();
    void Pause();
    void Resume();
    // The space bar: 继续 while it is enabled, else 暂停 while that is.
    void PauseOrResume();
    // Plays from `ms` (-1: on from where it stands), as the engine asks.
    void PlayFrom(std::int64_t ms);
    void SetPauseButtons(bool paused);
    // The repeat state of a track change: the count in force taken from the
    // box when above 1, and the counter reset.
    void ResetRepeatState();
    // The repeat counter's reset after the play order started a track.
    void ResetRepeatCounter();

    void ApplyVolume();
    void MuteOutput();
    // Gives the media the speed that the choices and the file playing call
    // for, when it differs from the one it has.
    void FollowSpeedChoice();
    // The speed the media plays at now, media ms per real ms.
    double PlaybackSpeed() const { return playbackSpeed_; }

    // The pause to speak ("跟读停顿") after a heard pass of a line: from the
    // line's end the media plays on muted for the chosen multiple of the
    // line's length, then goes on from the line's end as the pass's end
    // would have (the next pass or the next line). A seek (a click, the line
    // again) ends it; a pause of the learner's holds it.
    bool InSpeakPause() const { return speakPause_.has_value(); }
    // The real milliseconds left of the pause to speak; 0 when none.
    std::int64_t SpeakPauseLeftMs() const;

    // Stopped (by the learner's stop, or the media's end with nothing
    // started after it) until a track is loaded, a resume or a jump.
    void MarkStopped();
    bool IsStopped() const { return stopped_; }
    void TrackLoaded() { stopped_ = false; }
    // The loaded track back at its start as loading it leaves it, the repeat
    // state of a track change, the media stopped at 0.
    void Rewind();

  private:
    // How a counted pass that stays within the count sets the volume, and
    // how moving on after the last pass treats the counter.
    enum class PassForm { Default, FollowReading, ReadOnce };
    // The tick's decisions, on the position it read.
    void RunModes();
    void RunDefaultMode(PassForm form);
    // A mode that treats odd and even rows differently.
    void RunParityMode(const RepeatMode& mode);
    void CountAtLineEnd(PassForm form);
    void CountPass(PassForm form);
    void PlayOnce(bool applyVolume);
    void RepeatRow(PassForm form);
    // JumpToRow and PlayLine: `row` current and played from its start as
    // pass 1, the engine running.
    void StartRow(int row);
    bool LineFinished() const;
    void SetRepeatCounter(std::string_view text);
    // The volume a track begins with in the mode chosen.
    void ApplyModeStartVolume();
    // Whether a pass plays otherwise than the last (a pause to speak after
    // it, or another speed): the media is then not told to join the passes.
    bool PassesDiffer() const;
    // The pause to speak on the tick at `position`: started at the end of a
    // heard pass, or held on; true while it lasts, so that the modes do not
    // run. At its end the media is put back just past the line's end.
    bool HoldForSpeaking(std::int64_t position);
    // The playing back of PlayLineBack on the tick: true while it lasts, so
    // that the modes do not run; at the line's end, the pause.
    bool HoldForPlayingBack();
    // Opens and closes the windows to speak in as the tick or an operation
    // left the engine: a window while the output is muted and the engine
    // runs on a row whose pass is not over.
    void FollowSpeakWindow();
    // The media's speed for the pass the counter names, with the speed steps
    // chosen.
    double WantedSpeed() const;
    // The sleep after a tick that changed nothing, at `position`: until the
    // position can first finish the line or reach the media's end, less a
    // margin for the clock, and never longer than a bound.
    std::int64_t QuietSleepMs(std::int64_t position);

    PlayerStage& stage_;
    Events& events_;
    bool lineEndPassed_ = false;
    // Set while a tick runs once it moved on from its line, or the media
    // played to its end: OnLineDone follows at the tick's end.
    bool ticking_ = false;
    bool lineDone_ = false;
    // Set when a tick changed the count in force or the volume asked for.
    bool engineActed_ = false;
    std::int64_t tickSleepMs_ = 0;
    // The last volume asked of the output: a device value, kMutedRequest,
    // or kNoVolumeRequest before the first.
    static constexpr std::int64_t kMutedRequest = -1;
    static constexpr std::int64_t kNoVolumeRequest = -2;
    std::int64_t volumeRequest_ = kNoVolumeRequest;
    // The media stands where the tick's stop at the media's end left it:
    // nothing has played it since.
    bool heldStill_ = false;
    bool stopped_ = false;
    struct SpeakPause {
        std::int64_t fromMs = 0;       // where the media began to run on muted
        std::int64_t leftMs = 0;       // media ms to run from there
        std::int64_t lineStartMs = 0;  // the start of the pass it follows
        std::int64_t lineEndMs = 0;    // its end
    };
    std::optional<SpeakPause> speakPause_;
    // The pass that had its pause to speak, by its line's end and counter,
    // so that each pass has one.
    std::optional<std::pair<std::string, std::string>> spokenPass_;
    // The window to speak in that is open: its row, its pass, and whether
    // it is the pause after the pass.
    struct SpeakWindow {
        int row = -1;
        double pass = 0;
        bool pause = false;
        bool operator==(const SpeakWindow&) const = default;
    };
    std::optional<SpeakWindow> speakWindow_;
    bool playingBack_ = false;  // PlayLineBack's line plays
    double playbackSpeed_ = 1;  // as last given to the media, which starts at 1
    // The fastest the position may move until the next seek: the speed, or
    // an earlier, higher one whose sound is still on its way to the output.
    double sleepSpeed_ = 1;
};

}  // namespace vorlan
