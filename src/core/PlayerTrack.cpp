#include "core/Player.h"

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

void Player::LoadTrack() {
    SetSubtitleBox({});
    const std::string& basePath = state_.speedChecked ? state_.entryPathText : state_.songPathText;
    const bool wav = Contains(basePath, ".wav");
    const bool mp3 = Contains(basePath, ".mp3");
    state_.wavFlagText = wav ? "真" : "假";
    state_.mp3FlagText = mp3 ? "真" : "假";
    // Paired by the file's own name: a folder named "my.mp3.lessons" or
    // "old.wav" does not change which subtitles a lesson plays with. Any
    // other name keeps the subtitle file read before.
    std::optional<std::string> paired = PairedSubtitlePath(basePath);
    const bool subtitleFileOfItsOwn = paired && *paired != basePath;
    if (paired) {
        state_.lyricPathText = std::move(*paired);
    }

    SubtitleFileText file = ReadSubtitleFile(state_.lyricPathText);
    // A subtitle file that is there but cannot be read (a folder, a FIFO, a
    // device, a huge file) is named in a tip; the lesson plays without
    // subtitles. A WAV path read as its own subtitles is no such file.
    if (!file.readable && !file.missing && state_.lyricPathText != basePath &&
        state_.lyricPathText != state_.songPathText) {
        host_.ShowBalloonTip(
            "无法读取字幕文件：" + FileNameOf(state_.lyricPathText) + "（" + file.error + "）",
            Control::PlaylistBox, 35, 150);
    }
    state_.lyricText = std::move(file.text);
    lyricFileText_ = std::move(file.fileText);
    lyricForm_ = file.form;
    lyricFormExact_ = file.exact;
    lyricIdentity_ = file.identity;
    ++lyricLoads_;

    table_.Clear();
    for (SubtitleRow& row : ReadLrcRows(state_.lyricText)) {
        table_.Append(std::move(row));
    }
    const bool rescaled = CopyPlays();
    rowsSpeed_ = rescaled ? FindSpeed(state_.speedText) : nullptr;
    lineEditUndo_.reset();
    pauseLines_ = PauseLinesState::None;
    // A lesson without subtitles gets lines from the pauses of its own audio
    // (the entry's, when its speed-changed copy plays: the lines are rescaled
    // as a subtitle file's would be). Only where the pairing names a
    // subtitle file, the one they may be saved as.
    if (table_.RowCount() == 0 && subtitleFileOfItsOwn) {
        FindLinesFromPauses(basePath);
    }
    Changed(kTableChanged);
    if (rescaled) {
        RescaleSubtitleTimes();
    }

    SetCurrentRow(0);
    Changed(kTableFocusRequested);
    ShowCurrentLine();
    state_.lineLoopArmed = true;
    const int row = table_.CurrentRow();
    state_.lineStartText = table_.Cell(row, 0);
    state_.lineEndText = table_.Cell(row + 1, 0);
    StartPlayback();
    const RepeatMode* mode = FindRepeatMode(state_.repeatModeText);
    if (mode != nullptr && StartsTrackMuted(*mode)) {
        MuteOutput();
    } else {
        ApplyVolume();
    }
}

void Player::LoadSubtitleFile(const std::string& path) {
    state_.songPathText.clear();
    state_.entryPathText.clear();
    state_.lyricPathText = path;
    LoadTrack();
}

void Player::FindLinesFromPauses(const std::string& path) {
    pauseLinesPath_ = path;
    const auto found = foundPauseLines_.find(path);
    if (found != foundPauseLines_.end()) {
        AppendPauseLines(found->second);
        return;
    }
    if (host_.SearchPauseLines(lyricLoads_, path)) {
        pauseLines_ = PauseLinesState::Searching;
    }
}

void Player::AppendPauseLines(const std::vector<PauseLine>& lines) {
    for (SubtitleRow& row : PauseLineRows(lines)) {
        table_.Append(std::move(row));
    }
    pauseLines_ = lines.empty() ? PauseLinesState::None : PauseLinesState::Shown;
}

void Player::TakePauseLines(std::uint64_t search, const std::vector<PauseLine>& lines) {
    if (search != lyricLoads_ || pauseLines_ != PauseLinesState::Searching) {
        return;
    }
    foundPauseLines_[pauseLinesPath_] = lines;
    AppendPauseLines(lines);
    if (!ShowsPauseLines()) {
        return;
    }
    Changed(kTableChanged);
    if (rowsSpeed_ != nullptr) {
        RescaleSubtitleTimes();
    }
    // The track plays on: the line that holds the position becomes the
    // current line, as if the track had played with its rows from the start.
    const int row = std::max(0, RowAt(media_.GetPosition()));
    SetCurrentRow(row);
    ShowCurrentLine();
    state_.lineLoopArmed = true;
    SetLineBounds(row);
}

std::string_view Player::PauseLinesNote() const {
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

void Player::SavePauseLines() {
    if (!ShowsPauseLines()) {
        return;
    }
    auto fail = [this](const std::string& why) {
        host_.ShowBalloonTip("保存失败：" + why, Control::SubtitleTable, 35, 32);
    };
    const std::string path = state_.lyricPathText;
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
        if (!host_.AskYesNo(question + "要用按停顿分出的句子替换它吗？")) {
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
    for (const SubtitleRow& row : table_.Rows()) {
        fileText += "[" + row.timeText + "]" + row.text;
    }
    fileText += "\r\n";
    std::string error;
    if (!WriteFileAtomic(path, fileText, &error, options)) {
        fail(error);
        return;
    }
    state_.lyricText = LyricTextOf(fileText);
    lyricFileText_ = std::move(fileText);
    lyricForm_ = TextForm{TextEncoding::Utf8, false, LineBreakStyle::CrLf};
    lyricFormExact_ = true;
    lyricIdentity_ = written;
    pauseLines_ = PauseLinesState::None;
    lineEditUndo_.reset();
    host_.ShowBalloonTip("已保存为" + FileNameOf(path), Control::SubtitleTable, 35, 32);
}

void Player::StartPlayback() {
    media_.OpenFile(state_.songPathText);
    ApplyPlaybackSpeed();
    media_.Play(0);
    sleepSpeed_ = playbackSpeed_;
    SetPlaybackTimer(1);
    state_.positionBarMaximum = media_.GetLength();
    ApplyVolume();
}

void Player::ShowCurrentLine() {
    const int row = table_.CurrentRow();
    if (state_.singleLineChecked) {
        SetSubtitleBox(table_.Cell(row, 3));
        lyrics_.SetLine(state_.subtitleBoxText,
                        static_cast<int>(TruncateToInt(TextToNumber(state_.highlightPercentText))));
        return;
    }
    // Lines 1 and 2, 3 and 4, ... show as pairs, whichever of the two is current.
    const int first = IsOddLineNumber(table_.Cell(row, 2)) ? row : row - 1;
    SetSubtitleBox(table_.Cell(first, 3) + table_.Cell(first + 1, 3));
}

void Player::ShowTimeCorrectionTip() {
    host_.ShowBalloonTip(
        "1秒=1000毫秒，框内选择-100代表显示提前0.1秒；\r\n1秒=1000毫秒，框内选择+100代表显示延迟0."
        "1秒。",
        Control::TimeOffsetBox, 35, 32);
}

void Player::ApplyTimeCorrection() {
    // The file and its text as they are now: the engine ticks during the
    // waits below, and a track change there must not make this write the
    // next track's file, nor the old text into it.
    const std::string path = state_.lyricPathText;
    const std::string fileText = lyricFileText_;
    const TextForm form = lyricForm_;
    const bool exact = lyricFormExact_;
    FileIdentity identity = lyricIdentity_;
    const std::uint64_t load = lyricLoads_;
    lineEditUndo_.reset();  // a step taken back would take the correction back too

    // The table follows at once; rows at 0 (information tags) and rows that
    // would reach 0 or less keep their start.
    const double shiftMs = TextToNumber(state_.timeOffsetText);
    for (int row = 0; row < table_.RowCount(); ++row) {
        const std::string& start = table_.Cell(row, 0);
        const double shifted = TextToNumber(start) + shiftMs;
        if (shifted > 0 && start != "0") {
            table_.SetCell(row, 0, NumberToText(shifted));
        }
    }
    Changed(kTableChanged);
    host_.PumpDelay(10);
    host_.PumpDelay(10);

    if (const std::optional<double> seconds = TimeOffsetSecondsOf(state_.timeOffsetText)) {
        timeOffsetSeconds_ = *seconds;
    }
    std::optional<std::string> corrected = CorrectSubtitleText(fileText, timeOffsetSeconds_);
    if (!corrected) {
        return;
    }
    if (load == lyricLoads_) {
        state_.lyricText = LyricTextOf(*corrected);
        lyricFileText_ = *corrected;
    }
    if (!exact) {
        host_.ShowBalloonTip(std::string("保存失败：") + kSubtitleFileNotExact,
                             Control::TimeOffsetBox, 35, 32);
        return;
    }
    std::string error;
    const bool written = WriteSubtitleFile(path, *corrected, form, identity, &error);
    if (load == lyricLoads_) {
        lyricIdentity_ = identity;
    }
    if (written) {
        host_.ShowBalloonTip("修改完毕，已保存歌词！", Control::TimeOffsetBox, 35, 32);
    } else {
        host_.ShowBalloonTip("保存失败：" + error, Control::TimeOffsetBox, 35, 32);
    }
}

void Player::RescaleSubtitleTimes() {
    const SpeedRow* speed = FindSpeed(state_.speedText);
    if (speed == nullptr) {
        return;
    }
    const double correctionMs = TextToNumber(state_.timeOffsetText);
    for (int row = 0; row < table_.RowCount(); ++row) {
        const std::string& start = table_.Cell(row, 0);
        const double startMs = TextToNumber(start);
        if (startMs + correctionMs > 0 && start != "0") {
            std::string scaled;
            SetIntegerText(scaled, ScaleMs(startMs, *speed));
            table_.SetCell(row, 0, std::move(scaled));
        }
    }
    Changed(kTableChanged);
}

}  // namespace vorlan
