#include "core/lesson/Lesson.h"

#include <algorithm>

#include "core/playlist/TrackPaths.h"
#include "core/speed/SpeedTable.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

void Lesson::LoadTrack() {
    stage_.SetSubtitleBox({});
    const std::string& basePath =
        stage_.state.speedChecked ? stage_.state.entryPathText : stage_.state.songPathText;
    const bool wav = Contains(basePath, ".wav");
    const bool mp3 = Contains(basePath, ".mp3");
    stage_.state.wavFlagText = wav ? "真" : "假";
    stage_.state.mp3FlagText = mp3 ? "真" : "假";
    // Paired by the file's own name: a folder named "my.mp3.lessons" or
    // "old.wav" does not change which subtitles a lesson plays with. Any
    // other name keeps the subtitle file read before.
    std::optional<std::string> paired = PairedSubtitlePath(basePath);
    const bool subtitleFileOfItsOwn = paired && *paired != basePath;
    if (paired) {
        stage_.state.lyricPathText = std::move(*paired);
    }

    SubtitleFileText file = ReadSubtitleFile(stage_.state.lyricPathText);
    // A subtitle file that is there but cannot be read (a folder, a FIFO, a
    // device, a huge file) is named in a tip; the lesson plays without
    // subtitles. A WAV path read as its own subtitles is no such file.
    if (!file.readable && !file.missing && stage_.state.lyricPathText != basePath &&
        stage_.state.lyricPathText != stage_.state.songPathText) {
        stage_.host.ShowTip(Tip::PlaylistNote, "无法读取字幕文件：" +
                                                   FileNameOf(stage_.state.lyricPathText) + "（" +
                                                   file.error + "）");
    }
    stage_.state.lyricText = std::move(file.text);
    fileText_ = std::move(file.fileText);
    fileForm_ = file.form;
    fileFormExact_ = file.exact;
    fileIdentity_ = file.identity;
    ++loads_;
    engine_.TrackLoaded();

    stage_.table.Clear();
    LrcLines lines = ReadLrc(stage_.state.lyricText);
    stage_.table.Assign(std::move(lines.rows));
    TakeFileTags(std::move(lines));
    const bool rescaled = SpeedCopyPlays(stage_.state);
    rowsSpeed_ = rescaled ? FindSpeed(stage_.state.speedText) : nullptr;
    lineEditUndo_.reset();
    pauseLines_ = PauseLinesState::None;
    // A lesson without subtitles gets lines from the pauses of its own audio
    // (the entry's, when its speed-changed copy plays: the lines are rescaled
    // as a subtitle file's would be). Only where the pairing names a
    // subtitle file, the one they may be saved as.
    if (stage_.table.RowCount() == 0 && subtitleFileOfItsOwn) {
        FindLinesFromPauses(basePath);
    }
    stage_.Changed(kTableChanged);
    if (rescaled) {
        RescaleSubtitleTimes();
    }

    stage_.Changed(kTableFocusRequested);
    engine_.ArmTrackStart();
    engine_.StartTrack();
}

std::optional<LessonLine> Lesson::CurrentLine() const {
    const int row = stage_.table.CurrentRow();
    if (row < 0) {
        return std::nullopt;
    }
    const auto ownTime = [this](double tableMs) {
        const auto ms = static_cast<std::int64_t>(std::max(0.0, tableMs));
        return rowsSpeed_ != nullptr ? UnscaleMs(ms, *rowsSpeed_) : ms;
    };
    const double end = row + 1 < stage_.table.RowCount()
                           ? stage_.table.StartMs(row + 1)
                           : static_cast<double>(stage_.media.GetLengthMs());
    const std::int64_t startMs = ownTime(stage_.table.StartMs(row));
    return LessonLine{
        stage_.table.Text(row),
        SpeedCopyPlays(stage_.state) ? stage_.state.entryPathText : stage_.state.songPathText,
        startMs, std::max(startMs, ownTime(end))};
}

std::int64_t Lesson::TableTimeMs(std::int64_t lessonMs) const {
    return rowsSpeed_ != nullptr ? ScaleMs(static_cast<double>(lessonMs), *rowsSpeed_) : lessonMs;
}

void Lesson::TakeFileTags(LrcLines lines) {
    lines.rows.clear();
    tags_ = std::move(lines);
}

void Lesson::LoadSubtitleFile(const std::string& path) {
    stage_.state.songPathText.clear();
    stage_.state.entryPathText.clear();
    stage_.state.lyricPathText = path;
    LoadTrack();
}

void Lesson::FindLinesFromPauses(const std::string& path) {
    pauseLinesPath_ = path;
    const auto found = foundPauseLines_.find(path);
    if (found != foundPauseLines_.end()) {
        AppendPauseLines(found->second);
        return;
    }
    if (stage_.host.SearchPauseLines(loads_, path)) {
        pauseLines_ = PauseLinesState::Searching;
    }
}

void Lesson::AppendPauseLines(const std::vector<PauseLine>& lines) {
    for (SubtitleRow& row : PauseLineRows(lines)) {
        stage_.table.Append(std::move(row));
    }
    pauseLines_ = lines.empty() ? PauseLinesState::None : PauseLinesState::Shown;
}

void Lesson::TakePauseLines(std::uint64_t search, const std::vector<PauseLine>& lines) {
    if (search != loads_ || pauseLines_ != PauseLinesState::Searching) {
        return;
    }
    foundPauseLines_[pauseLinesPath_] = lines;
    AppendPauseLines(lines);
    if (!ShowsPauseLines()) {
        return;
    }
    stage_.Changed(kTableChanged);
    if (rowsSpeed_ != nullptr) {
        RescaleSubtitleTimes();
    }
    // The track plays on: the line that holds the position becomes the
    // current line, as if the track had played with its rows from the start.
    const int row =
        std::max(0, stage_.table.RowAt(static_cast<double>(stage_.media.GetPosition())));
    stage_.SetCurrentRow(row);
    display_.ShowCurrentLine();
    engine_.ArmLine(row);
}

std::string_view Lesson::PauseLinesNote() const {
    switch (pauseLines_) {
        case PauseLinesState::Searching:
            return "正在按停顿分句…";
        case PauseLinesState::Shown:
            return "已按停顿分句";
        case PauseLinesState::None:
            break;
    }
    return {};
}

void Lesson::SavePauseLines() {
    if (!ShowsPauseLines()) {
        return;
    }
    auto fail = [this](const std::string& why) {
        stage_.host.ShowTip(Tip::SubtitleTableNote, "保存失败：" + why);
    };
    const std::string path = stage_.state.lyricPathText;
    std::string why;
    const std::optional<std::string> target = ResolveTrustedPath(path, &why);
    if (!target) {
        fail(why);
        return;
    }
    // Only a regular file is replaced, and only the one the learner agreed
    // to lose, named as it really is; a link leading nowhere is no place to
    // make one.
    const std::optional<FileIdentity> asked = IdentityOf(*target);
    if (!asked && PathExists(*target)) {
        fail("“" + FileNameOf(*target) + "”不是普通文件，不能替换");
        return;
    }
    if (asked) {
        std::string question = "“" + FileNameOf(path) + "”已经存在";
        if (*target != path) {
            question += "（它链接到“" + *target + "”）";
        }
        question += "。\r\n";
        const FileReadResult present = ReadRegularFile(*target, kMaxSubtitleFileBytes);
        if (!present.bytes) {
            question +=
                "这个文件无法读取（" + present.error + "），替换后它原来的内容就没有了。\r\n";
        }
        if (!stage_.host.AskYesNo(question + "要用按停顿分出的句子替换它吗？")) {
            return;
        }
    }
    WriteOptions options;
    options.throughDanglingLink = false;
    options.expected = asked ? &*asked : nullptr;
    options.expectMissing = !asked;
    options.changedReason = kSubtitleFileChanged;
    FileIdentity written;
    options.written = &written;
    // The lines as found: their time texts, not the table's times, which
    // follow a speed-changed copy or a time correction.
    std::string fileText;
    for (const SubtitleRow& row : stage_.table.Rows()) {
        fileText += "[" + row.timeText + "]" + row.text;
    }
    fileText += "\r\n";
    std::string error;
    if (!WriteFileAtomic(path, fileText, &error, options)) {
        fail(error);
        return;
    }
    stage_.state.lyricText = LyricTextOf(fileText);
    fileText_ = std::move(fileText);
    fileForm_ = TextForm{TextEncoding::Utf8, false, LineBreakStyle::CrLf};
    fileFormExact_ = true;
    fileIdentity_ = written;
    TakeFileTags(ReadLrc(stage_.state.lyricText));
    pauseLines_ = PauseLinesState::None;
    lineEditUndo_.reset();
    stage_.host.ShowTip(Tip::SubtitleTableNote, "已保存为" + FileNameOf(path));
}

void Lesson::ShowTimeCorrectionTip() {
    stage_.host.ShowTip(
        Tip::TimeCorrection,
        "1秒=1000毫秒，框内选择-100代表显示提前0.1秒；\r\n1秒=1000毫秒，框内选择+100代表显示延迟0."
        "1秒。");
}

void Lesson::ApplyTimeCorrection() {
    CorrectionJob job{
        stage_.state.lyricPathText, fileText_, fileForm_, fileFormExact_, fileIdentity_, loads_};
    lineEditUndo_.reset();  // a step taken back would take the correction back too

    // The table follows at once; rows at 0 (information tags) and rows that
    // would reach 0 or less keep their start.
    const double shiftMs = TextToNumber(stage_.state.timeOffsetText);
    for (int row = 0; row < stage_.table.RowCount(); ++row) {
        const double shifted = stage_.table.StartMs(row) + shiftMs;
        if (shifted > 0 && stage_.table.Start(row) != "0") {
            stage_.table.SetStartMs(row, shifted);
        }
    }
    // The words of word-timed lines move with them.
    for (LrcWord& word : tags_.words) {
        word.startMs = std::max<std::int64_t>(word.startMs + TruncateToInt(shiftMs), 0);
    }
    stage_.Changed(kTableChanged);
    // The file is written once the window has shown the shifted rows.
    constexpr int kShowRowsMs = 20;
    stage_.host.RunLater(kShowRowsMs, [this, job = std::move(job)] { WriteCorrection(job); });
}

void Lesson::WriteCorrection(const CorrectionJob& job) {
    if (const std::optional<double> seconds = TimeOffsetSecondsOf(stage_.state.timeOffsetText)) {
        timeOffsetSeconds_ = *seconds;
    }
    std::optional<std::string> corrected = CorrectSubtitleText(job.fileText, timeOffsetSeconds_);
    if (!corrected) {
        return;
    }
    // A track loaded meanwhile keeps its own file and text.
    const bool sameTrack = job.load == loads_;
    if (sameTrack) {
        stage_.state.lyricText = LyricTextOf(*corrected);
        fileText_ = *corrected;
    }
    if (!job.exact) {
        stage_.host.ShowTip(Tip::TimeCorrection, std::string("保存失败：") + kSubtitleFileNotExact);
        return;
    }
    std::string error;
    FileIdentity identity = job.identity;
    const bool written = WriteSubtitleFile(job.path, *corrected, job.form, identity, &error);
    if (sameTrack) {
        fileIdentity_ = identity;
    }
    if (written) {
        stage_.host.ShowTip(Tip::TimeCorrection, "修改完毕，已保存歌词！");
    } else {
        stage_.host.ShowTip(Tip::TimeCorrection, "保存失败：" + error);
    }
}

void Lesson::RescaleSubtitleTimes() {
    const SpeedRow* speed = FindSpeed(stage_.state.speedText);
    if (speed == nullptr) {
        return;
    }
    const double correctionMs = TextToNumber(stage_.state.timeOffsetText);
    for (int row = 0; row < stage_.table.RowCount(); ++row) {
        const double startMs = stage_.table.StartMs(row);
        if (startMs + correctionMs > 0 && stage_.table.Start(row) != "0") {
            stage_.table.SetStartMs(row, static_cast<double>(ScaleMs(startMs, *speed)));
        }
    }
    // The words of word-timed lines follow their lines into the copy.
    for (LrcWord& word : tags_.words) {
        word.startMs = ScaleMs(static_cast<double>(word.startMs), *speed);
    }
    stage_.Changed(kTableChanged);
}

}  // namespace vorlan
