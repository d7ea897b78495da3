// The playlist as the learner edits it and the play order runs it: the
// entries and their file, the highlighted and the playing entry, the four
// play orders, and starting an entry (with its speed copy when one of ours
// is there).
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/SubtitleDisplay.h"
#include "core/engine/LineEngine.h"
#include "core/lesson/Lesson.h"
#include "core/playlist/Playlist.h"
#include "core/speed/ConvertedCopies.h"
#include "core/stage/PlayerStage.h"
#include "core/text/FileIO.h"

namespace vorlan {

// What a close from outside keeps of a playlist it could not save:
// "Vorlan播放列表.ini" + kUnsavedPlaylistMark in the data folder.
inline constexpr std::string_view kUnsavedPlaylistMark = ".未保存";

class PlaylistRunner {
  public:
    PlaylistRunner(PlayerStage& stage, LineEngine& engine, Lesson& lesson, SubtitleDisplay& display)
        : stage_(stage), engine_(engine), lesson_(lesson), display_(display) {}

    const Playlist& Entries() const { return playlist_; }
    // The folder of the entry last started, as trackFolderText named it when
    // it was set; nothing once the learner added files or folders since.
    const std::optional<FolderId>& LessonFolderId() const { return lessonFolderId_; }

    void AddEntry(const std::string& path, const std::string& lyric = " ");
    // Writes the playlist file; false with the reason in `error` when it
    // could not be written, or must not be while a file that is not a
    // playlist stands at its path and cannot be moved aside.
    bool Save(std::string* error = nullptr);
    // Writes the playlist to `path` as it stands, whatever it can of it: a
    // recovery file for a close that may not wait.
    void SaveCopy(const std::string& path) const;
    // Reads the playlist file. A file there that is not a playlist leaves the
    // playlist as it was and is kept: it is moved aside before the next save.
    // With no file at all (the first start on this data folder) the list
    // starts with the FirstRunLesson, highlighted, and the hint to play it.
    void Load();
    // Run once at start-up, by the instance that holds the data folder (so
    // that no other instance's save is cut short): removes the temporary
    // files of interrupted saves and runs, moves a file that is not a
    // playlist aside, and checks that the data folder can be written.
    // Returns what the learner must be told, one line each, empty when
    // nothing.
    std::string TidyDataFolder();

    // The learner's edits. Adding through a dialog and deleting save the
    // list once the window has shown the change.
    void AddFiles(const std::vector<std::string>& chosenFiles);
    void AddFolder(const std::optional<std::string>& chosenFolder);
    void DropFiles(const std::vector<std::string>& paths);
    void DeleteSelectedEntry();
    void DeleteAllEntries();
    void SelectRow(int row);
    // Files and folders given on the command line or handed over by a second
    // start: adds their MP3 files, saves the playlist and starts the first
    // added entry as a double-click would.
    void OpenPaths(const std::vector<std::string>& paths);

    // Starting entries.
    void RowDoubleClicked(int row);
    void NextTrack();
    void PreviousTrack();
    // The highlighted entry started again, from a resumed state: it plays
    // its copy when the speed box is ticked and the copy is there.
    void RestartHighlighted();
    // Starts entry `n` as ReturnToLastPlace needs it: highlighted, the
    // repeat state of a track change; false when its file cannot be played,
    // with nothing started and nothing said.
    bool StartQuietly(int n);
    void ChoosePlayMode(PlayMode mode);
    // The media played to its end: the play order goes on.
    void OnTrackEnd();
    // Starts entry `n`; an entry that cannot be played is named, and the
    // play order moves on from it, each entry tried at most once.
    void PlayItem(int n);

  private:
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
    // The end of adding through a dialog, once the window shows the new
    // rows: saves, then shows one tip, the failed save's, else the refused
    // files', else the hint to double-click.
    void FinishAdding(std::vector<std::string> refused);
    // Moves the file at the playlist's path aside when it is not a playlist.
    // False (with the reason) when it cannot be: then nothing may be written.
    bool ClearPlaylistPath(std::string* error);
    // Forgets the lesson folder: 清除 needs an entry started again.
    void ForgetLessonFolder();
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

    PlayerStage& stage_;
    LineEngine& engine_;
    Lesson& lesson_;
    SubtitleDisplay& display_;
    Playlist playlist_;
    std::optional<FolderId> lessonFolderId_;
    std::mt19937 random_;
    bool randomSeeded_ = false;
    // Why the file at the playlist's path is not a playlist; empty when it is
    // one, or nothing is there.
    std::string foreignPlaylistReason_;
    // Why the playlist is not saved during this run; empty while it is.
    std::string playlistSaveBlocked_;
    // Where the file that was not a playlist went; empty when none was moved.
    std::string playlistSetAside_;
};

}  // namespace vorlan
