// Speed copies: the lesson converted to the speed box's speed by the outside
// programs (decoded, then its tempo changed) and played in its place, and
// 清除, which removes our copies from the lesson's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/LineEngine.h"
#include "core/lesson/Lesson.h"
#include "core/playlist/PlaylistRunner.h"
#include "core/speed/SpeedTable.h"
#include "core/speed/ToolProcesses.h"
#include "core/stage/PlayerStage.h"

namespace vorlan {

class SpeedCopies {
  public:
    // `tools` are the outside programs; none where nothing is converted (the
    // command line, the simulator): every program is then missing.
    SpeedCopies(PlayerStage& stage, LineEngine& engine, Lesson& lesson, PlaylistRunner& playlist,
                ToolProcesses* tools)
        : stage_(stage), engine_(engine), lesson_(lesson), playlist_(playlist), tools_(tools) {}

    // " -tempo=" and the tempo change of speedBox's speed (" -tempo=30"),
    // and speedFactorText set to that speed's factor text. Empty, with
    // speedFactorText unchanged, for a speed outside the table.
    std::string TempoArgument();
    // The speed button: makes the entry's speed-changed copy with the outside
    // programs and plays it (PlayConverted). The programs run while the
    // window goes on; their reports come back through OnToolProgress and
    // OnToolFinished. A conversion that cannot be made, or whose program
    // fails, says why in a tip ("处理失败：...") and never writes over the
    // learner's files (a WAV at a copy's name without our mark is theirs);
    // the lesson then plays on where it stood.
    void ConvertSpeed();
    bool Converting() const { return conversion_.has_value(); }
    void OnToolProgress(const ToolProgress& progress);
    void OnToolFinished(const ToolOutcome& outcome);
    // Ends a conversion that is going (the window closes): its program
    // ends, its temporary file goes, nothing more is played.
    void CancelConversion();
    // The learner's 停止: ends a conversion that is going as CancelConversion
    // does, then the lesson plays on where it stood; with none going, only
    // says so.
    void StopConversion();
    // Restarts the highlighted entry, which plays its copy when the speed
    // box is ticked and the copy is there.
    void PlayConverted();
    // The clear button: after the learner's yes, deletes our speed copies in
    // the folder of the entry last started.
    void ClearConvertedFiles();

  private:
    // A conversion that is going: its step ("解码", then "变速"), the
    // command of that step, and what it was started with.
    struct Conversion {
        std::string step;
        ToolCommand command;
        std::string tempoArgument;
        const SpeedRow* speed = nullptr;
        std::string decodedWav;
        std::string convertedWav;
        std::uint64_t load = 0;  // the lesson's loads at the start: no track was started since
        // Where the lesson stood when the conversion began: its line, its
        // position, and whether it was paused.
        int row = -1;
        std::int64_t positionMs = 0;
        bool paused = false;
    };
    // Plays the entry again where it stood when `conversion` began: a
    // conversion that failed or was stopped leaves the lesson where it was.
    void ReturnToPlaceBefore(const Conversion& conversion);
    // 清除 in the lesson folder `folder`, open as `opened`: asks, then
    // removes our copies there.
    void ClearCopiesIn(int opened, const std::string& folder);
    void ShowClearTip(const std::string& text);
    void StartConversionStep(std::string step, ToolCommand command);
    void StartTempoStep();
    std::string FindProgram(const ToolCommand& command);
    void ShowSpeedTip(const std::string& text);

    PlayerStage& stage_;
    LineEngine& engine_;
    Lesson& lesson_;
    PlaylistRunner& playlist_;
    ToolProcesses* tools_;
    std::optional<Conversion> conversion_;
};

}  // namespace vorlan
