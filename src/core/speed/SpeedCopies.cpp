/*
 * Runs a speed conversion as one or two tool steps and clears the copies that conversions leave.
 * ConvertSpeed checks everything, remembers the place, closes the media and starts a step;
 * OnToolFinished then starts the next step or ends the conversion. While conversion_ is set, a
 * second conversion and clearing are both turned away. The load count saved in it shows whether
 * another track was loaded meanwhile, and in that case caption and playback are left alone.
 */
#include <unistd.h>

#include <utility>

#include "core/media/WavFile.h"
#include "core/speed/ConversionPlan.h"
#include "core/speed/ConvertedCopies.h"
#include "core/speed/SpeedCopies.h"
#include "core/speed/SpeedTable.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr const char* kConvertingTip = "正在变速处理，请稍候！";
constexpr const char* kFailed = "处理失败：";
constexpr const char* kDecodeStep = "解码";
constexpr const char* kTempoStep = "变速";
// 清除's question names the copies when there are at most this many.
constexpr std::size_t kListedCopies = 10;

}  // namespace

// Besides returning the argument this writes the speed's factor text into the shared state, so
// ConvertSpeed calls it only once nothing can refuse the conversion any more.
std::string SpeedCopies::TempoArgument() {
    const SpeedRow* speed = FindSpeed(stage_.state.speedText);
    if (speed == nullptr) {
        return {};
    }
    stage_.state.speedFactorText = speed->factorText;
    return TempoArgumentText(*speed);
}

void SpeedCopies::ShowSpeedTip(const std::string& text) {
    stage_.host.ShowTip(Tip::SpeedConversion, text);
}

void SpeedCopies::ShowClearTip(const std::string& text) {
    stage_.host.ShowTip(Tip::CopyClearing, text);
}

std::string SpeedCopies::FindProgram(const ToolCommand& command) {
    // Without tools the answer is empty, the same as for a program not found. ConvertSpeed
    // therefore refuses before any step would use tools_.
    return tools_ == nullptr ? std::string() : tools_->Find(command);
}

void SpeedCopies::ConvertSpeed() {
    if (conversion_) {
        ShowSpeedTip(kConvertingTip);
        return;
    }
    if (!stage_.state.speedChecked) {
        ShowSpeedTip("请勾选再操作！");
        return;
    }
    const SpeedRow* speed = FindSpeed(stage_.state.speedText);
    if (stage_.state.songPathText.empty() || speed == nullptr) {
        return;
    }
    // Everything that can be known before a program runs is checked first:
    // a conversion that cannot be made leaves the lesson playing. The source
    // is the entry's own file, also while its copy plays.
    const ConversionPlan plan = PlanConversion(
        stage_.state.entryPathText, stage_.state.decodedWavText, stage_.state.convertedWavText);
    std::string refusal = plan.refusal;
    // Built here only to look for its program; StartTempoStep builds the command that runs.
    const ToolCommand tempo = TempoCommand(
        stage_.state.decodedWavText, stage_.state.convertedWavText, TempoArgumentText(*speed));
    if (refusal.empty() && plan.decode && FindProgram(*plan.decode).empty()) {
        // No run has taken place, so an outcome is made up to get the same wording as a real
        // failure.
        refusal = ToolFailureText(kDecodeStep, *plan.decode, {ToolEnd::NotFound, 0, {}});
    }
    if (refusal.empty() && FindProgram(tempo).empty()) {
        refusal = ToolFailureText(kTempoStep, tempo, {ToolEnd::NotFound, 0, {}});
    }
    if (!refusal.empty()) {
        ShowSpeedTip(kFailed + refusal);
        return;
    }

    Conversion conversion;
    conversion.row = stage_.table.CurrentRow();
    // Row, position and pause state are read before Pause and Close, which may change them.
    conversion.positionMs = stage_.media.GetPosition();
    conversion.paused = stage_.state.resumeEnabled;
    if (!stage_.state.resumeEnabled) {
        engine_.Pause();
    }
    // The media may be playing the very copy that a tool is about to write, so it is closed before
    // the first step.
    stage_.media.Close();
    stage_.SetCaption("开始处理！");
    conversion.tempoArgument = TempoArgument();
    conversion.speed = speed;
    // The paths are copied because the tempo step may start after another track has replaced the
    // texts in the state.
    conversion.decodedWav = stage_.state.decodedWavText;
    conversion.convertedWav = stage_.state.convertedWavText;
    conversion.load = lesson_.Loads();
    // Must be set before a step starts, as StartConversionStep writes into it.
    conversion_ = std::move(conversion);
    if (plan.decode) {
        StartConversionStep(kDecodeStep, *plan.decode);
    } else {
        StartTempoStep();
    }
}

void SpeedCopies::StartConversionStep(std::string step, ToolCommand command) {
    conversion_->step = std::move(step);
    // Kept beside the step's name because OnToolFinished words a failure from both.
    conversion_->command = std::move(command);
    tools_->Start(conversion_->command);
}

void SpeedCopies::StartTempoStep() {
    ToolCommand tempo = TempoCommand(conversion_->decodedWav, conversion_->convertedWav,
                                     conversion_->tempoArgument);
    // Only through links the learner may follow; when the copy may not be
    // opened so, the run itself says why.
    std::string why;
    // The size is read now because the decoded copy may only just have been written by the step
    // before.
    const int decoded = OpenTrustedInput(conversion_->decodedWav, &why);
    if (decoded >= 0) {
        tempo.expectedBytes =
            TempoOutputBytes(ReadWavHeaderOf(decoded).dataBytes, *conversion_->speed);
        ::close(decoded);
    }
    StartConversionStep(kTempoStep, std::move(tempo));
}

void SpeedCopies::OnToolProgress(const ToolProgress& progress) {
    // While another track plays, the caption is that track's.
    if (!conversion_ || conversion_->load != lesson_.Loads()) {
        return;
    }
    // A negative percent means that none is known, and the seconds stand in: "（解码 12秒）" instead of
    // "（变速 40%）".
    stage_.SetCaption("开始处理！（" + conversion_->step + " " +
                      (progress.percent >= 0 ? std::to_string(progress.percent) + "%"
                                             : std::to_string(progress.elapsedSeconds) + "秒") +
                      "）");
}

void SpeedCopies::OnToolFinished(const ToolOutcome& outcome) {
    // An outcome that arrives after a cancel finds no conversion and is ignored.
    if (!conversion_) {
        return;
    }
    const bool done = outcome.end == ToolEnd::Done;
    // A finished decoding is only half the work: conversion_ stays set and takes on the tempo
    // step.
    if (done && conversion_->step == kDecodeStep) {
        StartTempoStep();
        return;
    }
    // Worded while conversion_ still holds the step and command; the move below takes them away.
    if (!done) {
        ShowSpeedTip(kFailed + ToolFailureText(conversion_->step, conversion_->command, outcome));
    }
    const Conversion ended = std::move(*conversion_);
    // Reset before playback starts again, so that whatever this sets off finds no conversion under
    // way.
    conversion_.reset();
    if (ended.load != lesson_.Loads()) {
        // The learner started a track meanwhile: it plays on.
        if (done) {
            ShowSpeedTip("处理完毕！");
        }
        // A failure needs nothing more here, as its tip was shown above.
        return;
    }
    stage_.SetCaption(done ? "处理完毕！" : "处理失败！");
    if (done) {
        PlayConverted();
    } else {
        ReturnToPlaceBefore(ended);
    }
}

// Ends the run without touching tip, caption or playback; StopConversion adds those for the
// learner.
void SpeedCopies::CancelConversion() {
    if (conversion_) {
        tools_->Cancel();
        conversion_.reset();
    }
}

void SpeedCopies::StopConversion() {
    if (!conversion_) {
        ShowSpeedTip("没有正在进行的变速处理");
        return;
    }
    // Copied first, because CancelConversion discards the place to return to.
    const Conversion stopped = *conversion_;
    CancelConversion();
    if (stopped.load != lesson_.Loads()) {
        return;  // another track plays: it plays on
    }
    ReturnToPlaceBefore(stopped);
    ShowSpeedTip("已停止变速处理");
}

// The order matters: the restart loads the entry afresh, the row is chosen in it, the saved
// position then overrides where that row begins, and a pause comes last because playing would undo
// it.
void SpeedCopies::ReturnToPlaceBefore(const Conversion& conversion) {
    PlayConverted();
    // The row is checked against the table as it is after the restart; with no row chosen before,
    // or fewer rows now, the jump is left out.
    if (conversion.row >= 0 && conversion.row < stage_.table.RowCount()) {
        engine_.JumpToRow(conversion.row);
    }
    engine_.PlayFrom(conversion.positionMs);
    if (conversion.paused) {
        engine_.Pause();
    }
}

void SpeedCopies::PlayConverted() {
    playlist_.RestartHighlighted();
}

void SpeedCopies::ClearConvertedFiles() {
    // A running conversion may be writing the files that would be listed and removed here.
    if (conversion_) {
        ShowSpeedTip(kConvertingTip);
        return;
    }
    const std::string folder = stage_.state.trackFolderText;
    if (folder.empty()) {
        ShowClearTip("请双击选择文件后再删除！");
        return;
    }
    stage_.host.OpenFolder(folder);
    // One open folder, checked to be the lesson's, for the listing and every
    // removal: whatever is renamed or linked meanwhile, nothing outside it
    // goes.
    std::string why = "文件夹不存在";
    const std::optional<FolderId>& folderId = playlist_.LessonFolderId();
    // Without a saved folder identity the text already in `why` is shown; otherwise OpenSameFolder
    // replaces it on failure.
    const int opened = folderId ? OpenSameFolder(folder, *folderId, &why) : -1;
    if (opened < 0) {
        ShowClearTip("清除失败：" + why);
        return;
    }
    ClearCopiesIn(opened, folder);
    ::close(opened);
}

void SpeedCopies::ClearCopiesIn(int opened, const std::string& folder) {
    // Listed once, so the question and the removal speak of the same files; a copy that appears
    // while the question is open stays.
    const std::vector<std::string> copies = ConvertedCopiesIn(opened);
    if (copies.empty()) {
        ShowClearTip("此文件夹中没有由本程序生成的变速文件");
        return;
    }
    std::string question = "将删除 " + std::to_string(copies.size()) + " 个由本程序生成的变速文件";
    // Ten copies are named one by one; for eleven the question gives only the number.
    if (copies.size() <= kListedCopies) {
        question += "：\r\n";
        for (const std::string& name : copies) {
            question += "\r\n" + name;
        }
    }
    question += "\r\n\r\n位置：‘" + folder + "’\r\n其他WAV文件不会删除。";
    if (!stage_.host.AskYesNo(question, "Vorlan提示", QuestionIcon::Information)) {
        return;
    }
    stage_.SetCaption("开始处理！");
    for (const std::string& name : copies) {
        // The name is joined without a separator, so the match relies on `folder` ending in "/".
        if (stage_.state.songPathText == folder + name) {
            if (!stage_.state.resumeEnabled) {
                engine_.Pause();
            }
            // The player lets go of a copy before any file is removed.
            stage_.media.Stop();
            stage_.media.Close();
        }
    }
    std::vector<std::string> kept;
    for (const std::string& name : copies) {
        std::string why;
        // One failure does not stop the rest; each is kept with its reason.
        if (!RemoveConvertedCopy(opened, name, &why)) {
            kept.push_back(name + "（" + why + "）");
        }
    }
    stage_.SetCaption("删除完毕！");
    if (!kept.empty()) {
        std::string text = "未能删除：" + kept.front();
        // The number includes the file already named: three failures read as the first name and
        // reason, then " 等3个文件".
        if (kept.size() > 1) {
            text += " 等" + std::to_string(kept.size()) + "个文件";
        }
        ShowClearTip(text);
    }
}

}  // namespace vorlan
