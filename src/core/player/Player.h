// Player: the operations the window, the command line, the simulator and
// the tests run, routed to the parts that own the state and the rules:
//
//   LineEngine       core/engine    the tick, the repeat modes, the line followed, pause and resume
//   Lesson           core/lesson    the track loaded: subtitle file, found lines, correction, mends
//   PlaylistRunner   core/playlist  the playlist, its file and the play order
//   SpeedCopies      core/speed     speed copies made by the outside programs, 清除
//   Study            core/study     the study keys and the notebook
//   LearnerVoice     core/study     the learner's recordings of the lines
//   SubtitleDisplay  core/display   the line shown, fonts and colours
//
// The Player itself keeps what joins them: the learner's choices kept from
// one run to the next (PlayerChoices.cpp), start-up and closing
// (PlayerShell.cpp) and the desktop's media controls
// (PlayerMediaControls.cpp). The parts share only the PlayerStage
// (core/stage): the state fields the window shows, the subtitle table and the
// outside services.
//
// Everything runs on one thread. The window calls an operation from its
// event handlers and timers and then shows what changed (TakeChanges).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/SubtitleDisplay.h"
#include "core/engine/LineEngine.h"
#include "core/lesson/Lesson.h"
#include "core/playlist/PlaylistRunner.h"
#include "core/settings/ProfileFile.h"
#include "core/speed/SpeedCopies.h"
#include "core/stage/MediaControls.h"
#include "core/stage/PlayerStage.h"
#include "core/study/LearnerVoice.h"
#include "core/study/ReviewSession.h"
#include "core/study/Study.h"

namespace vorlan {

namespace test {
// Lets the tests set the state fields to what the program's operations would
// reach only by a long way round (a counter in the middle of a line, bounds
// that no operation clears); the program itself writes them only through
// the Player's operations.
struct StateFieldsAccess;
}  // namespace test

// Who asks the program to close: the learner (the window's close button),
// who can answer a question, or the program's surroundings (SIGTERM, SIGINT,
// the end of the desktop session), for whom nothing may wait.
enum class CloseRequest { ByLearner, FromOutside };

struct PlayerContext {
    MediaPlayer& media;
    AudioOutput& audio;
    PlayerHost& host;
    LyricsDisplay& lyrics;
    std::string dataDir;  // the data folder, without a trailing "/"
    // The outside programs of the speed conversion; none where nothing is
    // converted (the command line, the simulator): every program is then
    // missing. Their reports reach OnToolProgress and OnToolFinished.
    ToolProcesses* tools = nullptr;
    // The default input that the learner's voice is recorded from; none
    // where nothing is recorded (the command line, the simulator).
    VoiceInput* voice = nullptr;
};

class Player final : private LineEngine::Events {
  public:
    explicit Player(PlayerContext context);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // ---- State, for the window, the simulator and the tests to read; only
    // the operations below change it.
    const StateFields& GetStateFields() const { return stage_.state; }
    const SubtitleTable& Table() const { return stage_.table; }
    const Playlist& GetPlaylist() const { return playlist_.Entries(); }
    const DisplaySettings& Display() const { return display_.Settings(); }
    bool LineEndPassed() const { return engine_.LineEndPassed(); }
    double TimeOffsetSeconds() const { return lesson_.TimeOffsetSeconds(); }
    std::string PlaylistFilePath() const { return stage_.PlaylistFilePath(); }
    std::string NotebookFolder() const { return stage_.NotebookFolder(); }
    // The changes since the last call, then cleared.
    std::uint32_t TakeChanges() {
        const std::uint32_t c = stage_.changes;
        stage_.changes = 0;
        return c;
    }

    // ---- Volume and the controls the learner sets (Player.cpp). Each
    // choice, once the data folder is held, is also kept in the settings
    // file (KeepChoices) for the next start.
    void ApplyVolume() { engine_.ApplyVolume(); }
    void MuteOutput() { engine_.MuteOutput(); }
    // The volume the learner (or the desktop) set. It is kept in the
    // settings file at most once a second: a volume set within a second of
    // the last keeping waits for KeepSetVolume or the close.
    void SetVolumeSlider(int percent);
    // Keeps a volume that waits, once the second since the last keeping is
    // over; the window's status timer calls it.
    void KeepSetVolume();
    // The volume follows a slider being dragged without keeping each step;
    // SetVolumeSlider keeps the value where the slider is let go.
    void MoveVolumeSlider(int percent);
    void ChooseRepeatMode(const std::string& text);
    void ChooseRepeatCount(const std::string& text);
    void ChooseTimeOffset(const std::string& text);
    // "跟读停顿": after each heard pass of a line, a pause of that many line
    // lengths to speak in (kSpeakPauses); "无" for none.
    void ChooseSpeakPause(const std::string& text);
    // "逐遍变速": pass k of a line at the k-th speed of the steps
    // (kSpeedSteps), times the real-time speed; "无" for none.
    void ChooseSpeedSteps(const std::string& text);
    bool InSpeakPause() const { return engine_.InSpeakPause(); }
    // "录下我的跟读": each pause to speak and each muted pass recorded from
    // the default input as the line's take (LearnerVoice).
    void SetRecordVoice(bool checked);
    // Why the choice is disabled; empty when a recording can start.
    std::string VoiceUnavailable() const { return voice_.Unavailable(); }
    // True while the learner's voice is being recorded: the red dot.
    bool RecordingVoice() const { return voice_.IsRecording(); }
    // "R": the current line, then the learner's take of it.
    void PlayLineThenVoice() { voice_.PlayLineThenVoice(); }
    // "保存我的录音".
    void SaveVoiceTake() { voice_.SaveTake(); }
    // The speaker's curve: the levels of the lesson LessonLevelsWanted names.
    std::string LessonLevelsWanted() const { return voice_.LevelsWanted(); }
    void TakeLessonLevels(const std::string& lessonPath, std::vector<float> frameDb) {
        voice_.TakeLessonLevels(lessonPath, std::move(frameDb));
    }
    // The picture of the subtitle box for the current line; nothing when
    // the line has no take.
    std::optional<VoiceComparison> CurrentVoiceComparison() const {
        return voice_.CurrentComparison();
    }
    void ChooseSpeed(const std::string& text);
    void SetSpeedCheck(bool checked);
    // The speed menu's "实时变速（不转换）": checked, the speed box's speed
    // plays at once (and for every track started later) through the media
    // player, pitch kept, at RealTimeSpeed; unchecked, at 1. A speed-changed
    // copy plays at 1 all the same: it has its tempo already.
    void SetRealTimeSpeed(bool checked);
    // The speed the media plays at now, media ms per real ms.
    double PlaybackSpeed() const { return engine_.PlaybackSpeed(); }
    void SetSingleLineCheck(bool checked);
    void ChooseLyricsFontName(const std::string& text);
    void ChooseLyricsFontSize(const std::string& text);
    void ApplyLyricsFont() { display_.ApplyLyricsFont(); }
    // The learner made another row of the subtitle table current: makes
    // `row` current (no row when it is outside the table) and writes
    // lineCountText and currentLineNoText.
    void OnCurrentRowChanged(int row) { stage_.TakeCurrentRow(row); }

    // ---- The status line.
    // Each pane's text before the first status tick; every refreshed text
    // begins with it.
    static constexpr std::array<std::string_view, 4> kStatusPaneTitles = {
        " 播放时间：", " 已播放行数：", " 复读次数：", "播放路径："};
    // The four panes as the status tick writes them: the position and the
    // length, the current line number and the row count, the pass and the
    // repeat count, the path of the file that plays (after the speed, "×1.3",
    // while the media plays at another speed than 1).
    std::array<std::string, 4> StatusLineTexts();

    // ---- The lesson loaded (Lesson).
    void LoadTrack() { lesson_.LoadTrack(); }
    void LoadSubtitleFile(const std::string& path) { lesson_.LoadSubtitleFile(path); }
    void ShowCurrentLine() override { display_.ShowCurrentLine(); }
    void OnPauseChanged() override { display_.FollowPause(); }
    // How the box draws the current line's languages and spoken word.
    const SubtitleBoxLook& BoxLook() const { return display_.BoxLook(); }
    // An item of the display menu ("显示："): which languages of a bilingual
    // line are shown, at once and kept.
    void ChooseLanguages(LanguageChoice choice);
    void ShowTimeCorrectionTip() { lesson_.ShowTimeCorrectionTip(); }
    void ApplyTimeCorrection() { lesson_.ApplyTimeCorrection(); }
    void RescaleSubtitleTimes() { lesson_.RescaleSubtitleTimes(); }
    void TakePauseLines(std::uint64_t search, const std::vector<PauseLine>& lines) {
        lesson_.TakePauseLines(search, lines);
        review_.OnLinesFound();
    }
    bool ShowsPauseLines() const { return lesson_.ShowsPauseLines(); }
    std::string_view PauseLinesNote() const { return lesson_.PauseLinesNote(); }
    void SavePauseLines() { lesson_.SavePauseLines(); }
    void SplitLineHere() { MendCurrentLine(LineEditKind::Split); }    // "在此处分句"
    void JoinWithNextLine() { MendCurrentLine(LineEditKind::Join); }  // "与下一句合并"
    void MoveLineStartEarlier() {
        lesson_.MendCurrentLine(LineEditKind::StartEarlier);
    }  // "开始提前0.1秒"
    void MoveLineStartLater() {
        lesson_.MendCurrentLine(LineEditKind::StartLater);
    }                                                // "开始推后0.1秒"
    void UndoLineEdit() { lesson_.UndoLineEdit(); }  // "撤销"

    // ---- The engine (LineEngine).
    // The engine's tick, then the words of a word-timed line followed.
    void PlaybackTick() {
        engine_.Tick();
        display_.FollowWords();
    }
    static constexpr std::int64_t kSleepUntilWoken = LineEngine::kSleepUntilWoken;
    // The engine's sleep, woken for the current line's next word.
    std::int64_t TickSleepMs() const;
    void MoveToNextLine() { engine_.MoveToNextLine(); }
    void CheckMediaEnd(bool resetCounter) { engine_.CheckMediaEnd(resetCounter); }
    void SyncRepeatCount() { engine_.SyncRepeatCount(); }
    // A click on the subtitle table's row `row` (-1: below the rows).
    void JumpToRow(int row) { engine_.JumpToRow(row); }
    void RepeatCurrentLine() { engine_.RepeatCurrentLine(); }
    void PausePlayback() { engine_.Pause(); }
    void ResumePlayback() { engine_.Resume(); }
    void PauseOrResume() { engine_.PauseOrResume(); }
    void ResetRepeatState() { engine_.ResetRepeatState(); }

    // ---- Playlist and play order (PlaylistRunner).
    void AddPlaylistEntry(const std::string& path, const std::string& lyric = " ") {
        playlist_.AddEntry(path, lyric);
    }
    bool SavePlaylist(std::string* error = nullptr) { return playlist_.Save(error); }
    void LoadPlaylist() { playlist_.Load(); }
    std::string TidyDataFolder() { return playlist_.TidyDataFolder(); }
    // Names the recovery files that a close from outside left in the data
    // folder and its notebook folder (kUnsavedPlaylistMark and the two notes
    // prefixes), for the learner; empty when there are none. Each start
    // names them until they are moved or renamed.
    std::string UnsavedFilesNote() const;
    void AddFiles(const std::vector<std::string>& chosenFiles) { playlist_.AddFiles(chosenFiles); }
    void AddFolder(const std::optional<std::string>& chosenFolder) {
        playlist_.AddFolder(chosenFolder);
    }
    void DropFiles(const std::vector<std::string>& paths) { playlist_.DropFiles(paths); }
    void DeleteSelectedEntry() { playlist_.DeleteSelectedEntry(); }
    void DeleteAllEntries() { playlist_.DeleteAllEntries(); }
    void SelectPlaylistRow(int row) { playlist_.SelectRow(row); }
    void PlaylistRowDoubleClicked(int row) { playlist_.RowDoubleClicked(row); }
    void NextTrack() { playlist_.NextTrack(); }
    void PreviousTrack() { playlist_.PreviousTrack(); }
    void ChoosePlayMode(PlayMode mode);
    // The media played to its end: the play order goes on, unless a review
    // round plays (it goes on once the tick is over).
    void OnTrackEnd() override {
        if (!review_.Active()) {
            playlist_.OnTrackEnd();
        }
    }
    void OnSpeakWindowOpened() override { voice_.OnSpeakWindowOpened(); }
    void OnSpeakWindowClosed() override { voice_.OnSpeakWindowClosed(); }
    void OnLinePlayedBack() override { voice_.OnLinePlayedBack(); }
    void PlayPlaylistItem(int n) { playlist_.PlayItem(n); }
    void OpenPaths(const std::vector<std::string>& paths) { playlist_.OpenPaths(paths); }

    // ---- Hotkeys and the notebook (Study).
    std::string RegisterHotkeys(GlobalHotkeys& hotkeys) { return study_.RegisterHotkeys(hotkeys); }
    void UnregisterHotkeys(GlobalHotkeys& hotkeys) { study_.UnregisterHotkeys(hotkeys); }
    int HotkeyId(int virtualKey) const { return study_.HotkeyId(virtualKey); }
    void OnHotkey(int id);
    // An item of the hotkey menu: the choice is kept and takes effect at
    // once, the keys held released and those of the new choice taken; a tip
    // at the notebook says what could not be taken.
    void ChooseHotkeys(HotkeyChoice choice, GlobalHotkeys& hotkeys);
    // What a study key does (its press, in the window or from every
    // program), and a remote command: record and pause or resume, repeat
    // the line, the previous or next track; or pause and play as the
    // desktop's play-pause does.
    void RunStudyAction(StudyAction action);
    void SetNotebookText(const std::string& text) { study_.SetNotebookText(text); }
    void SaveNotebook() { study_.SaveNotebook(); }
    bool SaveNotebookAtClose(std::string* error = nullptr) {
        return study_.SaveNotebookAtClose(error);
    }
    // The saves of the closing sequence: the playlist, then the notebook.
    // When either fails, a close by the learner asks whether to close all
    // the same, naming what was not saved and why; a close from outside asks
    // nothing and keeps what was not saved in recovery files. True when the
    // program may close.
    bool SaveBeforeClose();

    // ---- The review of the marked lines (ReviewSession) and the cards made
    // of them.
    // "复习错句": plays the review list's lines, newest first, across lessons.
    void StartReview() { review_.Start(); }
    bool Reviewing() const { return review_.Active(); }
    // Delete while reviewing: the line that plays leaves the review list.
    void DeleteReviewEntry() { review_.DeleteCurrent(); }
    void ExportAnkiCards() { study_.ExportCards(CardFile::AnkiPackage); }  // "导出到Anki"
    void ExportCsvCards() { study_.ExportCards(CardFile::Csv); }           // "导出为CSV"
    void TakeCardExport(std::uint64_t job, bool written, const std::string& error) {
        study_.TakeCardExport(job, written, error);
    }

    // ---- The fonts and colours of the subtitle box and table, kept in the
    // data folder's settings file (SubtitleDisplay).
    void LoadDisplaySettings() { display_.LoadDisplaySettings(); }
    void ChooseFont(DisplayTarget target) { display_.ChooseFont(target); }
    void OfferColour(DisplayTarget target) { display_.OfferColour(target); }
    void ApplyColour(DisplayTarget target, std::uint32_t colour) {
        display_.ApplyColour(target, colour);
    }

    // ---- Start-up, closing and the home pages (PlayerShell.cpp).
    // The height of the lyrics window that start-up opens, in pixels.
    static constexpr int kLyricsWindowHeight = 300;
    // The start-up sequence up to the single-instance guard, in this order:
    // the four hotkeys taken, the data folder's working folders made, the
    // display settings and the playlist loaded, the lyrics window opened,
    // the learner's kept choices taken back, and the lyrics font applied. A
    // second instance runs it too, then ends at the guard.
    void StartUp(GlobalHotkeys& hotkeys);
    // The rest, once the guard has given this instance the data folder:
    // tidies the folder (TidyDataFolder) and tells the learner, in one tip,
    // the keys that could not be taken, what the folder needs, that no
    // choice can be kept when the settings file could not be read, and where
    // the recovery files of an earlier close lie (UnsavedFilesNote).
    void FinishStartUp();
    // A line that FinishStartUp's tip says first (how the program runs on
    // this desktop).
    void AddStartUpNote(const std::string& note);
    // The closing sequence: the saves of SaveBeforeClose, the place kept for
    // ReturnToLastPlace, the settings file's last change written (a large
    // file is written on a thread of its own), then the hotkeys released and
    // a conversion that is going ended (CancelConversion). True when the program may close; false
    // when the learner kept it open after a failed save (everything, the
    // hotkeys too, goes on as before) or when a close is asked for while
    // that question is open (the open question decides). An instance that
    // never held the data folder, or has closed already, saves nothing.
    //
    // A close from outside (CloseRequest::FromOutside) never waits: when the
    // learner's close is waiting on its question, that question is ended
    // (PlayerHost::DismissQuestion) and the waiting close goes through, what
    // was not saved kept in recovery files; false is returned here, as that
    // close finishes the sequence.
    bool ShutDown(GlobalHotkeys& hotkeys, CloseRequest request = CloseRequest::ByLearner);
    // The desktop session is about to end (its manager asks for the data to
    // be saved; it ends the program afterwards, or the logout is called
    // off): the saves of the closing sequence run now, as for a close from
    // outside, without a question and with recovery files, while everything
    // else goes on. A close waiting on its question goes through at once.
    void SaveForSessionEnd();
    // Where the learner was at the last close: the entry that played there
    // is highlighted and loaded, the line that was current made current, the
    // media paused at that line's start with 继续 enabled, so that resuming
    // goes on from there. Nothing, and nothing said, when no place was kept,
    // its entry has left the playlist or its file is gone or cannot be
    // played. The window calls it once start-up is finished, unless the
    // start was given files to play.
    void ReturnToLastPlace();
    // The main window's place on the desktop: its client area in screen
    // coordinates as it stands when not maximised, and whether it is
    // maximised. Kept with the choices at the close (nothing before the data
    // folder is held); nothing to take back when none was kept or the kept
    // text is not four whole numbers and a flag.
    struct WindowPlace {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool maximised = false;
    };
    void KeepWindowPlace(const WindowPlace& place);
    std::optional<WindowPlace> KeptWindowPlace();
    // homePageButton: opens the shop page, then the home page, as the
    // settings file's [官网] keys 商店页 and 主页 give them. Only a web
    // address is opened; any other value gives way to the page carried in the
    // program (帮助.html, 关于.html, written to the temp folder), and a tip
    // names it. An empty value is the carried page without a tip.
    void OpenHomePages();

    // ---- Speed copies (SpeedCopies).
    std::string TempoArgument() { return speed_.TempoArgument(); }
    void ConvertSpeed() { speed_.ConvertSpeed(); }
    bool Converting() const { return speed_.Converting(); }
    void OnToolProgress(const ToolProgress& progress) { speed_.OnToolProgress(progress); }
    void OnToolFinished(const ToolOutcome& outcome) { speed_.OnToolFinished(outcome); }
    void CancelConversion() { speed_.CancelConversion(); }
    void StopConversion() { speed_.StopConversion(); }
    void PlayConverted() { speed_.PlayConverted(); }
    void ClearConvertedFiles() { speed_.ClearConvertedFiles(); }

    // ---- The desktop's media controls (PlayerMediaControls.cpp).
    // Resumes when paused; when stopped, plays the track again from its
    // start; with nothing loaded, starts the highlighted entry (the first
    // when none is) as a double-click would. Playing already: nothing.
    void PlayOrResume();
    // Pauses when playing; nothing otherwise.
    void PauseIfPlaying();
    // Pauses when playing, otherwise as PlayOrResume.
    void TogglePlayback();
    // Stops the engine and the media; the track stays loaded, back at its
    // start as a track change leaves it, and the buttons show the paused
    // state, so that 继续 (or PlayOrResume) plays it from the start.
    void StopPlayback();
    // Jumps to the line that holds `ms` (the last line starting at or before
    // it, the first line before the first start), as a click on it does.
    // Nothing without a loaded track or lines.
    void SeekToPosition(std::int64_t ms);
    // The desktop's rate: 0 pauses (PauseIfPlaying); a rate within the speed
    // table's range plays at the speed of the nearest speed box item in real
    // time, or at 1 (real-time speed unchecked) when 1 is nearest. A rate
    // outside the range, or not a number, changes nothing.
    void SetPlaybackRate(double rate);
    // The play order that the desktop's loop status names: Track 单曲循环,
    // Playlist 列表循环, None 顺序播放. Nothing when it is marked already.
    void SetLoopStatus(LoopStatus loop);
    // On: 随机播放; off while 随机播放 is marked: 顺序播放.
    void SetShuffle(bool shuffle);
    // What the desktop shows of the playback now.
    MediaStatus DescribePlayback();

  private:
    friend struct test::StateFieldsAccess;

    void OnLineDone(int row) override { review_.OnLineDone(row); }
    // What the tip of an odd or even mode adds for a file whose rows each
    // hold both languages.
    static constexpr std::string_view kBothOnEachRowNote =
        "\r\n\r\n本课字幕每一行都同时含有原文和译文，\r\n\r\n请选用“默认”或“静音跟读(全部)”！";

    // ---- The learner's choices kept in the settings file (PlayerChoices.cpp).
    // One control's choice: its key, the text kept for it, and how a kept
    // text is taken back.
    struct KeptChoice;
    static const KeptChoice kKeptChoices[];
    // Writes every kept choice as it stands now; nothing before the data
    // folder is held (start-up, a second instance).
    void KeepChoices();
    // Takes back each kept choice as choosing it would, without its tip; a
    // missing choice, or one that is not among the control's items, leaves
    // the start value.
    void RestoreChoices();
    // Takes back the kept choice of `key` alone (the hotkeys', before they
    // are taken at start-up); every choice for an empty key.
    void RestoreChoice(std::string_view key);
    // Writes the entry that plays and its current line, for ReturnToLastPlace.
    void KeepPlace();
    // The quiet part of a choice, which a restore shares with the learner's
    // choice: the field set and its effect, with no tip and nothing written.
    const RepeatMode* TakeRepeatMode(const std::string& text);
    void TakeTimeOffset(const std::string& text);
    void TakeSpeedCheck(bool checked);
    static constexpr std::string_view kHotkeyChoiceKey = "热键";
    // A split or a join renumbers the rows after it: the lesson's takes are
    // forgotten with it.
    void MendCurrentLine(LineEditKind kind);
    // A close from outside whose saves failed: writes the playlist (when
    // `playlist`) and the notebook's text (when `notes`) to their recovery
    // files, whatever it can of them.
    void KeepUnsaved(bool playlist, bool notes);
    // A close from outside while the learner's close waits on its question:
    // the question is ended, and the waiting close keeps what it could not
    // save instead of asking.
    void EndQuestionForOutsideClose();

    PlayerStage stage_;
    ToolProcesses* tools_;
    // 字体设置.ini, held in memory: the display settings, the kept choices and
    // place, the home pages.
    ProfileFile settings_;
    SubtitleDisplay display_;
    LineEngine engine_;
    Lesson lesson_;
    PlaylistRunner playlist_;
    SpeedCopies speed_;
    Study study_;
    ReviewSession review_;
    LearnerVoice voice_;

    std::chrono::steady_clock::time_point choicesKeptAt_{};
    bool volumeWaits_ = false;         // set since the choices were last kept
    std::string refusedHotkeys_;       // said once the data folder is held
    std::string sessionNotes_;         // likewise, before it
    bool holdsDataFolder_ = false;     // from FinishStartUp until a close goes through
    bool closing_ = false;             // the closing saves are under way
    bool closingFromOutside_ = false;  // ... for a close that may not wait
};

}  // namespace vorlan
