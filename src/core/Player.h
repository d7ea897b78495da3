// Player: the one object that owns the playback state and carries out every
// operation of the program. The window calls it from its event handlers and
// timers and then shows what changed (TakeChanges); the tests and the
// headless simulator drive it the same way over fakes.
//
// Everything runs on one thread. Operations are defined in several files by
// area: Player.cpp (volume, controls), PlayerTrack.cpp (loading a track,
// time correction), PlayerLineEdits.cpp (lines mended by hand),
// PlayerEngine.cpp (the tick, repeat modes, line control), PlayerPlaylist.cpp
// (playlist and play order), PlayerStudy.cpp (hotkeys, notebook),
// PlayerDisplay.cpp (fonts and colours of the subtitle display),
// PlayerSpeed.cpp (speed copies), PlayerChoices.cpp (the learner's choices and
// place kept from one run to the next).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/MediaControls.h"
#include "core/engine/PlayerServices.h"
#include "core/engine/RepeatMode.h"
#include "core/engine/StateFields.h"
#include "core/engine/SubtitleTable.h"
#include "core/media/AudioOutput.h"
#include "core/media/MediaPlayer.h"
#include "core/playlist/Playlist.h"
#include "core/settings/DisplaySettings.h"
#include "core/speed/ConvertedCopies.h"
#include "core/speed/SpeedTable.h"
#include "core/speed/ToolProcesses.h"
#include "core/subtitles/LineEdits.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

// What an operation changed, for the window to refresh only that.
enum Change : std::uint32_t {
    kRowChanged = 1u << 0,    // current row of the subtitle table
    kTableChanged = 1u << 1,  // rows of the subtitle table
    kSubtitleBoxChanged = 1u << 2,
    kCounterChanged = 1u << 3,   // repeatCounter
    kButtonsChanged = 1u << 4,   // pause/resume enabled flags
    kTimerChanged = 1u << 5,     // playbackTimer period
    kPlaylistChanged = 1u << 6,  // playlist rows
    kPlaylistSelectionChanged = 1u << 7,
    kCaptionChanged = 1u << 8,
    kNotebookChanged = 1u << 9,
    kPlayModeChanged = 1u << 10,
    kTableFocusRequested = 1u << 11,  // give the subtitle table the keyboard focus
    kControlsChanged = 1u << 12,      // texts of the combo boxes and check boxes
    kPlaybackStopped = 1u << 13,      // playback stopped (the track stays loaded)
    kDisplayChanged = 1u << 14,       // fonts and backgrounds of the subtitle box and table
};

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

// What a close from outside keeps when a save failed, in the data folder:
// the playlist as "Vorlan播放列表.ini" + kUnsavedPlaylistMark, the notebook
// as kUnsavedNotesPrefix + the notebook's dated name in the notebook folder,
// or, when that folder cannot take it, kUnsavedNotesInDataFolder + that name
// in the data folder itself.
inline constexpr std::string_view kUnsavedPlaylistMark = ".未保存";
inline constexpr std::string_view kUnsavedNotesPrefix = "未保存-";
inline constexpr std::string_view kUnsavedNotesInDataFolder = "记错本-未保存-";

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
};

class Player {
  public:
    explicit Player(PlayerContext context);

    // ---- State, for the window, the simulator and the tests to read; only
    // the operations below change it.
    const StateFields& GetStateFields() const { return state_; }
    const SubtitleTable& Table() const { return table_; }
    const Playlist& GetPlaylist() const { return playlist_; }
    bool LineEndPassed() const { return lineEndPassed_; }
    double TimeOffsetSeconds() const { return timeOffsetSeconds_; }
    std::string PlaylistFilePath() const;
    std::string NotebookFolder() const;
    // The changes since the last call, then cleared.
    std::uint32_t TakeChanges() {
        const std::uint32_t c = changes_;
        changes_ = 0;
        return c;
    }

    // ---- Volume and the controls the learner sets (Player.cpp). Each
    // choice, once the data folder is held, is also kept in the settings
    // file (KeepChoices) for the next start.
    void ApplyVolume();
    void MuteOutput();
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
    void ChooseSpeed(const std::string& text);
    void SetSpeedCheck(bool checked);
    // The speed menu's "实时变速（不转换）": checked, the speed box's speed
    // plays at once (and for every track started later) through the media
    // player, pitch kept, at RealTimeSpeed; unchecked, at 1. A speed-changed
    // copy plays at 1 all the same: it has its tempo already.
    void SetRealTimeSpeed(bool checked);
    // The speed the media plays at now, media ms per real ms.
    double PlaybackSpeed() const { return playbackSpeed_; }
    void SetSingleLineCheck(bool checked);
    void ChooseLyricsFontName(const std::string& text);
    void ChooseLyricsFontSize(const std::string& text);
    void ApplyLyricsFont();
    // The learner made another row of the subtitle table current: makes
    // `row` current (no row when it is outside the table) and writes
    // lineCountText (the number of rows) and currentLineNoText (column 2 of
    // the current row).
    void OnCurrentRowChanged(int row);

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

    // ---- Loading a track and time correction (PlayerTrack.cpp).
    void LoadTrack();
    // Loads `path` as the subtitle file of a track without audio of its own
    // (the command line's correction): as LoadTrack, with no audio path to
    // pair a subtitle file with.
    void LoadSubtitleFile(const std::string& path);
    void StartPlayback();
    void ShowCurrentLine();
    void ShowTimeCorrectionTip();
    void ApplyTimeCorrection();
    void RescaleSubtitleTimes();

    // ---- Lines found from the pauses (PlayerTrack.cpp). A track whose
    // subtitle file is missing or gives no rows gets one line per stretch of
    // speech: LoadTrack asks the host to find them (SearchPauseLines) and the
    // track plays on without lines meanwhile. The lines found are kept for
    // the run, so that loading the track again shows them at once.
    //
    // The lines of the host's search `search`: when they belong to the track
    // loaded now, they become its rows, the row that plays now is current,
    // and the repeat modes work on them from the next tick on. Lines of an
    // earlier track are dropped.
    void TakePauseLines(std::uint64_t search, const std::vector<PauseLine>& lines);
    // The rows are lines found from the pauses (the table's menu offers to
    // save them).
    bool ShowsPauseLines() const { return pauseLines_ == PauseLinesState::Shown; }
    // For the status line: "正在按停顿分句…" while the lines are searched for,
    // "已按停顿分句" while the rows are lines found from the pauses, else empty.
    std::string_view PauseLinesNote() const;
    // "保存为LRC字幕": writes the found lines as the track's subtitle file (the
    // one LoadTrack looked for, "lesson.lrc" beside "lesson.mp3") in UTF-8
    // with CR LF line breaks, after asking when a file stands there. From
    // then on the track's subtitles are that file's, as if it had been
    // loaded; a tip at the table tells how the save went.
    void SavePauseLines();

    // ---- Lines mended by hand (PlayerLineEdits.cpp): the steps of
    // LineEdits.h on the current line, for a subtitle file's lines and for
    // lines found from the pauses alike. A step shows at once and the engine
    // follows it: the current line stays current with its new bounds (the
    // first part of a split, the joined line), and a moved start is played
    // at once while the engine runs. A subtitle file is written back at once
    // (only its changed tags, and only while it is still the file read);
    // found lines keep the step until "保存为LRC字幕". A step that cannot be
    // made, or whose file cannot be written, changes nothing and says why in
    // a tip at the table ("保存失败：..." for the file).
    void SplitLineHere();         // "在此处分句": at the playing position
    void JoinWithNextLine();      // "与下一句合并"
    void MoveLineStartEarlier();  // "开始提前0.1秒"
    void MoveLineStartLater();    // "开始推后0.1秒"
    // "撤销": takes the last step back, the file's bytes and the rows as they
    // were before it. One step only; loading a track, a time correction and
    // saving found lines leave nothing to take back.
    void UndoLineEdit();

    // ---- The engine (PlayerEngine.cpp).
    void PlaybackTick();
    // How long the engine's timer may sleep after the last tick, in
    // milliseconds, before the next tick could decide anything that a tick
    // every millisecond would not: 0 to tick again at the next millisecond,
    // kSleepUntilWoken while nothing can happen until the learner acts (the
    // track stopped at its end). Every operation other than the tick may
    // change what the next tick decides: after one, tick at once.
    static constexpr std::int64_t kSleepUntilWoken = -1;
    std::int64_t TickSleepMs() const { return tickSleepMs_; }
    void MoveToNextLine();
    void CheckMediaEnd(bool resetCounter);
    void SyncRepeatCount();
    void TrackHoveredRow(int row, int column);
    void JumpToLine();
    // Jumps to `row` as a click on it does (JumpToLine with the pointer's
    // row lent for the jump).
    void JumpToRow(int row);
    void RepeatCurrentLine();
    void PausePlayback();
    void ResumePlayback();
    // The space bar: 继续 while it is enabled, else 暂停 while that is.
    void PauseOrResume();

    // ---- Playlist and play order (PlayerPlaylist.cpp).
    void AddPlaylistEntry(const std::string& path, const std::string& lyric = " ");
    // Writes the playlist file; false with the reason in `error` when it
    // could not be written, or must not be while a file that is not a
    // playlist stands at its path and cannot be moved aside.
    bool SavePlaylist(std::string* error = nullptr);
    // Reads the playlist file. A file there that is not a playlist leaves the
    // playlist as it was and is kept: it is moved aside before the next save.
    // With no file at all (the first start on this data folder) the list
    // starts with the FirstRunLesson, highlighted, and the hint to play it.
    void LoadPlaylist();
    // Run once at start-up, by the instance that holds the data folder (so
    // that no other instance's save is cut short): removes the temporary
    // files of interrupted saves, moves a file that is not a playlist aside,
    // and checks that the data folder can be written. Returns what the
    // learner must be told, one line each, empty when nothing.
    std::string TidyDataFolder();
    // Names the recovery files that a close from outside left in the data
    // folder and its notebook folder (kUnsavedPlaylistMark and the two notes
    // prefixes), for the learner; empty when there are none. Each start
    // names them until they are moved or renamed.
    std::string UnsavedFilesNote() const;
    void AddFiles(const std::vector<std::string>& chosenFiles);
    void AddFolder(const std::optional<std::string>& chosenFolder);
    void DropFiles(const std::vector<std::string>& paths);
    void DeleteSelectedEntry();
    void DeleteAllEntries();
    void SelectPlaylistRow(int row);
    void PlaylistRowDoubleClicked(int row);
    void NextTrack();
    void PreviousTrack();
    void ChoosePlayMode(PlayMode mode);
    void OnTrackEnd();
    void PlayPlaylistItem(int n);
    void ResetRepeatState();
    // Files and folders given on the command line or handed over by a second
    // start: adds their MP3 files, saves the playlist and starts the first
    // added entry as a double-click would.
    void OpenPaths(const std::vector<std::string>& paths);

    // ---- Hotkeys and the notebook (PlayerStudy.cpp).
    // Takes the four study keys as the hotkey choice says (the bare arrows,
    // or Ctrl and the arrows, from every program; none for the window's own
    // keys or none at all), each key released first. Returns what the
    // learner must be told when keys could not be taken (the keys another
    // program holds, or why this desktop gives none) and how to change the
    // choice; empty when every key wanted was taken.
    std::string RegisterHotkeys(GlobalHotkeys& hotkeys);
    void UnregisterHotkeys(GlobalHotkeys& hotkeys);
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
    void SetNotebookText(const std::string& text);
    // The save button: writes the notebook to a new dated file, opens the
    // notebook folder and empties the box; when it cannot be written, the box
    // keeps its text and a tip says why.
    void SaveNotebook();
    // Writes a non-empty notebook to a new dated file as the program closes;
    // the box keeps its text. A text that an earlier close already wrote is
    // not written again (that close was called off). False, with the reason
    // in `error`, when the file could not be written.
    bool SaveNotebookAtClose(std::string* error = nullptr);
    // The saves of the closing sequence: the playlist, then the notebook.
    // When either fails, a close by the learner asks whether to close all
    // the same, naming what was not saved and why; a close from outside asks
    // nothing and keeps what was not saved in recovery files
    // (KeepUnsaved). True when the program may close.
    bool SaveBeforeClose();
    int HotkeyId(int virtualKey) const;

    // ---- The fonts and colours of the subtitle box and table, kept in the
    // data folder's settings file (PlayerDisplay.cpp).
    const DisplaySettings& Display() const { return display_; }
    // Reads the display settings (a missing file or key gives its default)
    // and shows them; the file is read again only when it changed on disk.
    void LoadDisplaySettings();
    // The font item of `target`'s menu: asks for a font, starting from the
    // one shown. A confirmed font is shown and its six keys are written; a
    // cancel changes and writes nothing.
    void ChooseFont(DisplayTarget target);
    // The background-colour item of `target`'s menu: offers the picker,
    // showing the colour in force; nothing changes until a colour is picked.
    void OfferColour(DisplayTarget target);
    // A colour picked for `target` (0x00BBGGRR): shown and written. The
    // table's background and its text background take it together.
    void ApplyColour(DisplayTarget target, std::uint32_t colour);

    // ---- Start-up, closing and the home pages (PlayerShell.cpp).
    // The height of the lyrics window that start-up opens, in pixels.
    static constexpr int kLyricsWindowHeight = 300;
    // The start-up sequence up to the single-instance guard, in this order:
    // the four hotkeys taken, the data folder's working folders made, the
    // display settings and the playlist loaded, the lyrics window opened,
    // the learner's kept choices taken back, and the lyrics font applied. A second instance runs it
    // too, then ends at the guard.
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
    // ReturnToLastPlace, then the hotkeys
    // released and a conversion that is going ended (CancelConversion). True when the program may
    // close; false when the learner kept it open after a failed save (everything, the hotkeys too,
    // goes on as before) or when a close is asked for while that question is open (the open
    // question decides). An instance that never held the data folder, or has closed already, saves
    // nothing.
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
    std::optional<WindowPlace> KeptWindowPlace() const;
    // homePageButton: opens the shop page, then the home page, as the
    // settings file's [官网] keys 商店页 and 主页 give them. Only a web
    // address is opened; any other value gives way to the page carried in the
    // program (帮助.html, 关于.html, written to the temp folder), and a tip
    // names it. An empty value is the carried page without a tip.
    void OpenHomePages();

    // ---- Speed copies (PlayerSpeed.cpp).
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
    // The clear button: after the learner's yes, deletes every WAV file of
    // the folder of the entry last started.
    void ClearConvertedFiles();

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
    // it, the first line before the first start), through JumpToLine, so that
    // the repeat state is a click's. Nothing without a loaded track or lines.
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

    // ---- The learner's choices kept in the settings file (PlayerChoices.cpp).
    // One control's choice: its key, the text kept for it, and how a kept
    // text is taken back.
    struct KeptChoice;
    static const KeptChoice kKeptChoices[];
    // Writes every kept choice as it stands now; nothing before the data
    // folder is held (start-up, a second instance).
    void KeepChoices();
    std::chrono::steady_clock::time_point choicesKeptAt_{};
    bool volumeWaits_ = false;  // set since the choices were last kept
    // Takes back each kept choice as choosing it would, without its tip; a
    // missing choice, or one that is not among the control's items, leaves
    // the start value.
    void RestoreChoices();
    // Writes the entry that plays and its current line, for ReturnToLastPlace.
    void KeepPlace();
    // The quiet part of a choice, which a restore shares with the learner's
    // choice: the field set and its effect, with no tip and nothing written.
    const RepeatMode* TakeRepeatMode(const std::string& text);
    void TakeTimeOffset(const std::string& text);
    void TakeSpeedCheck(bool checked);
    // Takes back the kept choice of `key` alone (the hotkeys', before they
    // are taken at start-up); every choice for an empty key.
    void RestoreChoice(std::string_view key);
    static constexpr std::string_view kHotkeyChoiceKey = "热键";
    // Gives the media the speed that the choices and the file playing call
    // for, when it differs from the one it has.
    void ApplyPlaybackSpeed();
    // Whether the entry's speed copy plays in its place.
    bool CopyPlays() const;
    double playbackSpeed_ = 1;  // as last given to the media, which starts at 1
    // The fastest the position may move until the next seek: the speed, or
    // an earlier, higher one whose sound is still on its way to the output.
    double sleepSpeed_ = 1;

    void Changed(std::uint32_t change) { changes_ |= change; }
    void SetCaption(std::string caption);
    void SetPlaybackTimer(int period);
    void SetPauseButtons(bool paused);
    void SetSubtitleBox(std::string text);
    // Makes `row` current as OnCurrentRowChanged does and asks the window to
    // show it.
    void SetCurrentRow(int row);
    // The row with the latest start at or before `ms` (of rows that start
    // together, the first); -1 when every row starts later.
    int RowAt(std::int64_t ms) const;

    MediaPlayer& media_;
    AudioOutput& audio_;
    PlayerHost& host_;
    LyricsDisplay& lyrics_;
    std::string dataDir_;
    ToolProcesses* tools_;

    StateFields state_;
    SubtitleTable table_;
    Playlist playlist_;
    bool lineEndPassed_ = false;
    double timeOffsetSeconds_ = 0.0;
    // 字体设置.ini, held in memory: the display settings, the kept choices and
    // place, the home pages.
    ProfileFile settings_;
    DisplaySettings display_;          // what the subtitle box and table show
    std::string refusedHotkeys_;       // said once the data folder is held
    std::string sessionNotes_;         // likewise, before it
    bool holdsDataFolder_ = false;     // from FinishStartUp until a close goes through
    bool closing_ = false;             // the closing saves are under way
    bool closingFromOutside_ = false;  // ... for a close that may not wait
    TextForm lyricForm_;               // how the loaded subtitle file was stored
    // The loaded subtitle file decoded without loss (its own line breaks, a
    // NUL and what follows it kept): what the time correction writes back.
    // lyricText is its normalised CR LF form.
    std::string lyricFileText_;
    bool lyricFormExact_ = false;   // lyricFileText_ in lyricForm_ gives the file's bytes
    FileIdentity lyricIdentity_;    // the subtitle file read, or last written
    std::uint64_t lyricLoads_ = 0;  // counts LoadTrack's reads, to see a track change
    // ---- Lines found from the pauses.
    enum class PauseLinesState { None, Searching, Shown };
    PauseLinesState pauseLines_ = PauseLinesState::None;
    std::string pauseLinesPath_;  // the audio file whose lines are searched or shown
    // The speed whose copy the table's times follow (scaled when loaded);
    // nullptr while they are the lesson's own.
    const SpeedRow* rowsSpeed_ = nullptr;
    std::map<std::string, std::vector<PauseLine>> foundPauseLines_;  // by audio file
    // Starts the search for the lines of `path`, or shows those found before.
    void FindLinesFromPauses(const std::string& path);
    // Appends the rows of `lines`; they are shown when there is any.
    void AppendPauseLines(const std::vector<PauseLine>& lines);
    // ---- Lines mended by hand (PlayerLineEdits.cpp).
    // What a step changed, as it was before it: to be taken back.
    struct LineEditStep {
        LineSource source;
        std::vector<SubtitleRow> rows;
        int row = -1;
    };
    std::optional<LineEditStep> lineEditUndo_;
    void MendCurrentLine(LineEditKind kind);
    // The source of the table's rows now.
    LineSource CurrentLineSource() const;
    // Makes `source` the lines' source: a subtitle file written (false, with
    // the tip, when it cannot be), found lines kept for the run.
    bool TakeLineSource(const LineSource& source);
    // Puts `rows` in the table with `row` current, shown, its bounds armed
    // for the engine.
    void ShowMendedRows(std::vector<SubtitleRow> rows, int row);
    int leftHotkey_ = 0;
    int rightHotkey_ = 0;
    int upHotkey_ = 0;
    int downHotkey_ = 0;
    std::mt19937 random_;
    bool randomSeeded_ = false;
    // Stopped (by StopPlayback, or the media's end with nothing started
    // after it) while lyricLoads_ still equals stoppedLoad_; a resume or a
    // jump to a line ends it.
    bool stopped_ = false;
    std::uint64_t stoppedLoad_ = 0;
    void MarkStopped();
    // The loaded track back at its start as loading it leaves it: row 0
    // current and shown, its bounds armed, the repeat state of a track
    // change, the volume of the mode, the media ready at 0.
    void RewindTrack();
    bool IsStopped() const { return stopped_ && stoppedLoad_ == lyricLoads_; }
    std::uint32_t changes_ = 0;

    // ---- The engine's internals (PlayerEngine.cpp).
    // How a counted pass that stays within the count sets the volume, and
    // how moving on after the last pass treats the counter.
    enum class PassForm { Default, FollowReading, ReadOnce };
    void RunDefaultMode(PassForm form);
    // A mode that treats odd and even rows differently.
    void RunParityMode(const RepeatMode& mode);
    void CountAtLineEnd(PassForm form);
    void CountPass(PassForm form);
    // Tells the media player whether pass `counter`, now beginning, is to be
    // heard again.
    void AnnounceRepeat(double counter);
    void PlayOnce(bool applyVolume);
    void RepeatRow(PassForm form);
    bool LineFinished() const;
    void SetLineBounds(int row);
    void SetRepeatCounter(std::string_view text);
    // The tick's decisions, on the position it read.
    void RunModes();
    // The sleep after a tick that changed nothing, at `position`: until the
    // position can first finish the line or reach the media's end, less a
    // margin for the clock, and never longer than a bound.
    std::int64_t QuietSleepMs(std::int64_t position);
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
    // Plays from `ms` (-1: on from where it stands), as the engine asks.
    void PlayFrom(std::int64_t ms);
    // ---- The play order's internals (PlayerPlaylist.cpp).
    // The common end of every track change by hand: resets the repeat state,
    // stops the engine, stops and closes the player and starts the entry of
    // the highlighted row (nothing when no row is highlighted).
    void StartHighlightedEntry();
    // Adds `path` when the playlist file can keep it (no line break, no
    // separator in it); otherwise appends it to `refused`.
    void AddChosenEntry(const std::string& path, std::vector<std::string>& refused);
    // Names the refused files in a tip at the playlist; nothing when none.
    void ShowRefusedEntries(const std::vector<std::string>& refused);
    // Saves after an edit of the learner's; a failure is shown in a tip at
    // the playlist. True when saved.
    bool SaveAfterEdit();
    // The end of adding through a dialog: saves, then shows one tip, the
    // failed save's, else the refused files', else the hint to double-click.
    void FinishAdding(const std::vector<std::string>& refused);
    // Moves the file at the playlist's path aside when it is not a playlist.
    // False (with the reason) when it cannot be: then nothing may be written.
    bool ClearPlaylistPath(std::string* error);
    // A close from outside whose saves failed: writes the playlist (when
    // `playlist`) and the notebook's text (when `notes`) to their recovery
    // files, whatever it can of them.
    void KeepUnsaved(bool playlist, bool notes);
    // A close from outside while the learner's close waits on its question:
    // the question is ended, and the waiting close keeps what it could not
    // save instead of asking.
    void EndQuestionForOutsideClose();
    // The repeat counter's reset after the play order started a track.
    void ResetRepeatCounter();
    // An entry number drawn uniformly from 1 to `count` (at least 1); the
    // generator is seeded on the first draw only.
    int DrawEntryNumber(int count);
    // The entry the play order starts after entry `from`, the highlight
    // moved as the order says; 0 when the order goes on but finds no entry
    // (an empty list); nothing when the order stops here. In random order the
    // entries marked in `tried` (indexed by entry number) are not drawn.
    std::optional<int> NextByPlayOrder(int from, const std::vector<bool>* tried = nullptr);
    // Starts entry n (1..count). False, with the line for the learner in
    // `failure`, when its file cannot be played: the player is then closed.
    bool StartEntry(int n, std::string& failure);
    // After no entry could be started: none plays, the engine is stopped and
    // the subtitle box emptied.
    void LeaveUnstarted();
    // One tip at the playlist naming the entries that could not be played,
    // and, when `stopped`, that the play order found nothing to play.
    void ShowUnplayableEntries(const std::vector<std::string>& failures, bool stopped,
                               bool wholeList);
    // Why the file at the playlist's path is not a playlist; empty when it is
    // one, or nothing is there.
    std::string foreignPlaylistReason_;
    // Why the playlist is not saved during this run; empty while it is.
    std::string playlistSaveBlocked_;
    // Where the file that was not a playlist went; empty when none was moved.
    std::string playlistSetAside_;
    // ---- The notebook's internals (PlayerStudy.cpp).
    // Appends the current row's line text to the notebook.
    void RecordCurrentLine();
    // The notebook text written by the last close, which the learner may
    // have called off; empty when none was written.
    std::string notebookWrittenAtClose_;
    // ---- The speed copies' internals (PlayerSpeed.cpp).
    // A conversion that is going: its step ("解码", then "变速"), the
    // command of that step, and what it was started with.
    struct Conversion {
        std::string step;
        ToolCommand command;
        std::string tempoArgument;
        const SpeedRow* speed = nullptr;
        std::string decodedWav;
        std::string convertedWav;
        std::uint64_t load = 0;  // lyricLoads_ at the start: no track was started since
        // Where the lesson stood when the conversion began: its line, its
        // position, and whether it was paused.
        int row = -1;
        std::int64_t positionMs = 0;
        bool paused = false;
    };
    // Plays the entry again where it stood when `conversion` began: a
    // conversion that failed or was stopped leaves the lesson where it was.
    void ReturnToPlaceBefore(const Conversion& conversion);
    std::optional<Conversion> conversion_;
    // The folder trackFolderText named when it was set: 清除 removes copies
    // only in that very folder.
    std::optional<FolderId> trackFolderId_;
    // 清除 in the lesson folder `folder`, open as `opened`: asks, then
    // removes our copies there.
    void ClearCopiesIn(int opened, const std::string& folder);
    // 清除's tips stand at the playlist.
    void ShowClearTip(const std::string& text);
    void StartConversionStep(std::string step, ToolCommand command);
    void StartTempoStep();
    std::string FindProgram(const ToolCommand& command);
    // The conversion's tips stand at the speed check box.
    void ShowSpeedTip(const std::string& text);
};

}  // namespace vorlan
