// The learner's voice beside the lesson's lines: with "录下我的跟读" chosen,
// each window to speak in that the engine opens (a pause to speak, a muted
// pass) is recorded from the default input as the take of its line; "R"
// plays the line and then its take; "保存我的录音" writes the take as a WAV
// file; the subtitle box draws the take's loudness below the speaker's.
//
// Nothing is recorded unless the learner chose it and an input is there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/engine/LineEngine.h"
#include "core/media/VoiceInput.h"
#include "core/stage/PlayerStage.h"
#include "core/study/VoiceComparison.h"
#include "core/study/VoiceTakes.h"

namespace vorlan {

// A take shorter than this is not kept: a window that closed as it opened
// (the row moved on a tick before the volume followed it) holds no speech,
// and must not replace the line's real take.
inline constexpr std::int64_t kShortestTakeMs = 200;

class LearnerVoice {
  public:
    // `input` may be null: nothing can then be recorded or played.
    LearnerVoice(PlayerStage& stage, LineEngine& engine, VoiceInput* input)
        : stage_(stage), engine_(engine), input_(input) {}

    // Why nothing can be recorded, for the tip of the disabled choice;
    // empty when a recording can start.
    std::string Unavailable() const;
    // "录下我的跟读": on, the windows to speak in are recorded from now on;
    // off, a recording that runs ends (and is kept).
    void SetRecording(bool checked);
    bool IsRecording() const { return input_ != nullptr && input_->IsRecording(); }

    // The engine's windows to speak in.
    void OnSpeakWindowOpened();
    void OnSpeakWindowClosed();

    // "R": the current line, heard, then the learner's take of it; a tip
    // when the line has none.
    void PlayLineThenVoice();
    // The engine paused at the end of the line PlayLineThenVoice played.
    void OnLinePlayedBack();
    // "保存我的录音": the current line's take written into the notebook
    // folder's folder of the day; a tip says where, or why not.
    void SaveTake();

    // The levels of the lesson at `lessonPath` (SoundLevels::FrameDb over
    // its decoded sound), for the speaker's curve.
    void TakeLessonLevels(const std::string& lessonPath, std::vector<float> frameDb);
    // The lesson whose levels are wanted and not yet had: the track that
    // plays while recording is chosen; empty otherwise.
    std::string LevelsWanted() const;
    // The lines' rows changed under the takes (a line mended, lines found
    // anew): the lesson's takes no longer name their lines.
    void ForgetLessonTakes();

    // What the subtitle box draws for the current line: its take against
    // the speaker's line; nothing when the line has no take.
    std::optional<VoiceComparison> CurrentComparison() const;

  private:
    // The current row of the lesson that plays, as the takes name it; an
    // empty lesson without a current row.
    LineKey CurrentLine() const;

    PlayerStage& stage_;
    LineEngine& engine_;
    VoiceInput* input_;
    VoiceTakes takes_;
    std::string levelsLesson_;
    std::vector<float> levels_;
    std::optional<LineKey> playingBack_;  // the line PlayLineThenVoice plays
};

}  // namespace vorlan
