/*
 * Records the learner speaking the current line, then plays the take, saves it or compares it with
 * the speaker. An opening speak window starts the input; its closing stops it and hands a long
 * enough take to the store. Playback has two steps: the engine plays the line, then
 * OnLinePlayedBack plays the take of the line noted in playingBack_. For the comparison,
 * LevelsWanted names the file whose loudness is needed, TakeLessonLevels stores it and
 * CurrentComparison cuts the line's part out of it.
 */
#include "core/study/LearnerVoice.h"

#include <utility>

#include "core/text/Text.h"

namespace vorlan {

std::string LearnerVoice::Unavailable() const {
    return input_ == nullptr ? "这台电脑上无法录音" : input_->Unavailable();
}

void LearnerVoice::SetRecording(bool checked) {
    stage_.state.recordVoiceChecked = checked;
    stage_.Changed(kControlsChanged);
    // Unchecking in the middle of a recording ends it as a closing window would, so a long enough
    // take is still kept.
    if (!checked) {
        OnSpeakWindowClosed();
    }
}

LineKey LearnerVoice::CurrentLine() const {
    const int row = stage_.table.CurrentRow();
    if (row < 0 || row >= stage_.table.RowCount() || stage_.state.songPathText.empty()) {
        return {};
    }
    // The entry's path goes first, so the key does not change when songPathText names the speed
    // copy instead.
    const std::string& lesson =
        stage_.state.entryPathText.empty() ? stage_.state.songPathText : stage_.state.entryPathText;
    return {lesson, row};
}

void LearnerVoice::OnSpeakWindowOpened() {
    if (!stage_.state.recordVoiceChecked || input_ == nullptr) {
        return;
    }
    const LineKey line = CurrentLine();
    if (!line.lesson.empty() && input_->Start(line)) {
        stage_.Changed(kVoiceChanged);
    }
}

void LearnerVoice::OnSpeakWindowClosed() {
    if (input_ == nullptr || !input_->IsRecording()) {
        return;
    }
    std::optional<VoiceTake> take = input_->Stop();
    stage_.Changed(kVoiceChanged);
    if (take && take->recording.LengthMs() >= kShortestTakeMs) {
        takes_.Keep(std::move(*take));
    }
}

void LearnerVoice::PlayLineThenVoice() {
    const LineKey line = CurrentLine();
    if (input_ == nullptr || takes_.Find(line) == nullptr) {
        stage_.host.ShowTip(Tip::LearnerVoice, "这一句还没有录音");
        return;
    }
    input_->StopPlayback();
    // Noted before the engine starts, as OnLinePlayedBack needs it once the line has ended.
    playingBack_ = line;
    engine_.PlayLineBack();
}

void LearnerVoice::OnLinePlayedBack() {
    // Taking the line out makes a second call play nothing. A line noted here also means input_
    // was not null.
    const std::optional<LineKey> line = std::exchange(playingBack_, std::nullopt);
    const VoiceRecording* take = line ? takes_.Find(*line) : nullptr;
    if (take != nullptr) {
        input_->PlayRecording(*take, [] {});
    }
}

void LearnerVoice::SaveTake() {
    std::string error;
    const std::string path =
        takes_.Save(CurrentLine(), stage_.NotebookFolder(), stage_.host.Now(), &error);
    stage_.host.ShowTip(Tip::LearnerVoice, path.empty() ? "保存失败：" + error : "已保存：" + path);
}

void LearnerVoice::TakeLessonLevels(const std::string& lessonPath, std::vector<float> frameDb) {
    levelsLesson_ = lessonPath;
    levels_ = std::move(frameDb);
    stage_.Changed(kVoiceChanged);
}

std::string LearnerVoice::LevelsWanted() const {
    const std::string& lesson = stage_.state.songPathText;
    if (!stage_.state.recordVoiceChecked || lesson.empty() || lesson == levelsLesson_) {
        return {};
    }
    return lesson;
}

void LearnerVoice::ForgetLessonTakes() {
    const LineKey line = CurrentLine();
    if (!line.lesson.empty()) {
        takes_.ForgetLesson(line.lesson);
        stage_.Changed(kVoiceChanged);
    }
}

std::optional<VoiceComparison> LearnerVoice::CurrentComparison() const {
    const LineKey line = CurrentLine();
    const VoiceRecording* take = takes_.Find(line);
    if (take == nullptr) {
        return std::nullopt;
    }
    LoudnessCurve speaker;
    // Levels belong to the file that plays, not to the entry, as their times must match the
    // table's; for another file the speaker's curve stays empty.
    if (levelsLesson_ == stage_.state.songPathText) {
        const std::int64_t start = TruncateToInt(TextToNumber(stage_.table.Start(line.row)));
        const std::string& next = stage_.table.Start(line.row + 1);
        // A line ends where the next one starts; with no next start, it runs to the media's end.
        const std::int64_t end =
            next.empty() ? stage_.media.GetLengthMs() : TruncateToInt(TextToNumber(next));
        speaker = LineCurve(levels_, start, end);
    }
    return CompareVoices(std::move(speaker), SoundCurve(take->samples, take->sampleRate));
}

}  // namespace vorlan
