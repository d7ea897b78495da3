#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "core/Player.h"
#include "core/playlist/FirstRunLesson.h"
#include "core/playlist/FolderListing.h"
#include "core/playlist/PlayableFile.h"
#include "core/playlist/PlaylistFile.h"
#include "core/playlist/TrackPaths.h"
#include "core/speed/ConvertedCopies.h"
#include "core/speed/ToolProcesses.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr const char* kPlaylistTip = "双击音频文件进行播放！";
constexpr const char* kConvertedCopyTip = "如字幕不同步，请点击【变速】！";

// "   3|12": the highlighted entry's number and the number of rows, as the
// caption shows them after the track's name.
std::string PositionInList(int row, int rowCount) {
    return "   " + std::to_string(row + 1) + "|" + std::to_string(rowCount);
}

}  // namespace

void Player::AddPlaylistEntry(const std::string& path, const std::string& lyric) {
    playlist_.Add(path, lyric);
    Changed(kPlaylistChanged);
}

// The path is cleared before the write, and a failure there skips the write, so a foreign file
// that could not be moved stays untouched. The reason comes from whichever step failed; error may
// be null when the caller does not want it.
bool Player::SavePlaylist(std::string* error) {
    std::string reason;
    const bool saved =
        ClearPlaylistPath(&reason) && WritePlaylistFile(PlaylistFilePath(), playlist_, &reason);
    if (!saved && error != nullptr) {
        *error = std::move(reason);
    }
    return saved;
}

// A file that is not a playlist leaves the list in memory alone and only records why; the file
// itself is moved aside later, by ClearPlaylistPath. The list is replaced only after a successful
// read.
void Player::LoadPlaylist() {
    PlaylistFileRead read = ReadPlaylistFile(PlaylistFilePath());
    if (read.status == PlaylistFileRead::Status::NotAPlaylist) {
        foreignPlaylistReason_ = std::move(read.reason);
        return;
    }
    foreignPlaylistReason_.clear();
    if (read.status != PlaylistFileRead::Status::Read) {
        // No playlist file at all: the very first start on this data folder.
        // The list starts with the demonstration lesson, highlighted, so that
        // there is something to play at once.
        struct stat st {};
        const std::string& lesson = FirstRunLesson();
        // lstat does not follow links, so even a dangling link at the playlist's path counts as a
        // file and prevents the lesson from being added. errno is tested before the next call can
        // change it. The second check follows links, since the lesson only has to lead to a
        // regular file.
        if (!lesson.empty() && playlist_.Count() == 0 &&
            ::lstat(PlaylistFilePath().c_str(), &st) != 0 && errno == ENOENT &&
            ::stat(lesson.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            AddPlaylistEntry(lesson);
            SelectPlaylistRow(0);
            host_.ShowBalloonTip(kPlaylistTip, Control::PlaylistBox, 35, 150);
        }
        return;
    }
    playlist_.Clear();
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    for (const PlaylistEntry& entry : read.entries) {
        AddPlaylistEntry(entry.path, entry.lyric);
    }
}

// Returns true when the playlist may be written to its path. One failed attempt to move a foreign
// file fills playlistSaveBlocked_, and each later call then fails at once with the same reason.
// The error pointer is written without a test, so it must not be null.
bool Player::ClearPlaylistPath(std::string* error) {
    if (!playlistSaveBlocked_.empty()) {
        *error = playlistSaveBlocked_;
        return false;
    }
    if (foreignPlaylistReason_.empty()) {
        return true;
    }
    const std::string path = PlaylistFilePath();
    std::string reason;
    std::optional<std::string> movedTo = MoveAside(path, &reason);
    if (movedTo) {
        playlistSetAside_ = std::move(*movedTo);
        foreignPlaylistReason_.clear();
        return true;
    }
    // The move may have failed because the file vanished. Only ENOENT proves that; after another
    // error the file may still be there, so saving is blocked.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // Gone meanwhile: there is nothing left to keep.
        foreignPlaylistReason_.clear();
        return true;
    }
    playlistSaveBlocked_ =
        "原来的播放列表文件不是播放列表，又无法改名保留（" + reason + "），本次运行不保存播放列表";
    *error = playlistSaveBlocked_;
    return false;
}

std::string Player::TidyDataFolder() {
    for (const std::string& folder : {dataDir_, NotebookFolder(), dataDir_ + "/temp"}) {
        RemoveStaleTempFiles(folder);
    }
    // What a killed run left beside the lessons: a correction's temporary
    // file, a conversion's private folder. Only the learner's own of earlier
    // runs: another instance may be writing there now.
    std::set<std::string> lessonFolders;
    for (int n = 1; n <= playlist_.Count(); ++n) {
        const std::string folder = DeriveTrackPaths(playlist_.Path(n)).folder;
        if (!folder.empty()) {
            lessonFolders.insert(folder);
        }
    }
    for (const std::string& folder : lessonFolders) {
        RemoveStaleTempFiles(folder, StaleRule::LearnersFilesOfEarlierRuns);
        RemoveStaleRunFolders(folder);
    }
    std::vector<std::string> notes;
    std::string reason;
    const bool writable = CheckFolderWritable(dataDir_, &reason);
    if (!writable) {
        notes.push_back("数据文件夹无法写入：" + dataDir_ + "（" + reason +
                        "），播放列表、设置和记错本将无法保存。");
    }
    if (!foreignPlaylistReason_.empty()) {
        const std::string why = foreignPlaylistReason_;
        if (ClearPlaylistPath(&reason)) {
            notes.push_back("播放列表文件不是播放列表（" + why + "），已改名保留为“" +
                            TextAfterLast(playlistSetAside_, "/") + "”。");
        } else if (writable) {
            notes.push_back(reason + "。");
        }
    }
    std::string text;
    for (const std::string& note : notes) {
        text += text.empty() ? note : "\r\n" + note;
    }
    return text;
}

void Player::AddChosenEntry(const std::string& path, std::vector<std::string>& refused) {
    if (CanStorePath(path)) {
        AddPlaylistEntry(path);
    } else {
        refused.push_back(path);
    }
}

void Player::ShowRefusedEntries(const std::vector<std::string>& refused) {
    // A tip names at most this many files, then says how many there were.
    constexpr std::size_t kNamed = 5;
    if (refused.empty()) {
        return;
    }
    std::string tip;
    for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) {
        std::string name = TextAfterLast(refused[i], "/");
        // Must be read before the loop below turns the breaks into spaces, as it picks the reason
        // shown after the name.
        const bool lineBreak = name.find_first_of("\r\n") != std::string::npos;
        // The tip shows the name on one line, its line breaks as spaces.
        for (char& c : name) {
            c = (c == '\r' || c == '\n') ? ' ' : c;
        }
        tip += (tip.empty() ? "" : "\r\n") + std::string("无法添加：") + name +
               (lineBreak ? "（文件名中有换行符）"
                          : "（文件名中有“" + std::string(kLyricSeparator) + "”）");
    }
    // With 7 refused files the tip names 5 and ends with the total, 7, not with the 2 left out.
    if (refused.size() > kNamed) {
        tip += "\r\n……共" + std::to_string(refused.size()) + "个文件无法添加";
    }
    host_.ShowBalloonTip(tip, Control::PlaylistBox, 35, 150);
}

void Player::FinishAdding(const std::vector<std::string>& refused) {
    // One tip at a time: a failure, else the refused names, else the hint.
    if (!SaveAfterEdit()) {
        return;
    }
    if (refused.empty()) {
        host_.ShowBalloonTip(kPlaylistTip, Control::PlaylistBox, 35, 150);
    } else {
        ShowRefusedEntries(refused);
    }
}

// A failed save is shown as a tip and the edit stays in memory, so a later successful save still
// writes it.
bool Player::SaveAfterEdit() {
    std::string error;
    if (SavePlaylist(&error)) {
        return true;
    }
    host_.ShowBalloonTip("保存失败：" + error, Control::PlaylistBox, 35, 150);
    return false;
}

void Player::AddFiles(const std::vector<std::string>& chosenFiles) {
    state_.trackFolderText.clear();
    trackFolderId_.reset();
    std::vector<std::string> refused;
    for (const std::string& path : chosenFiles) {
        AddChosenEntry(path, refused);
    }
    SelectPlaylistRow(playlist_.Count() - 1);
    host_.PumpDelay(100);
    FinishAdding(refused);
}

void Player::AddFolder(const std::optional<std::string>& chosenFolder) {
    state_.trackFolderText.clear();
    trackFolderId_.reset();
    std::vector<std::string> refused;
    if (chosenFolder) {
        for (const std::string& path : ListMp3Files(*chosenFolder)) {
            AddChosenEntry(path, refused);
        }
    }
    host_.PumpDelay(100);
    FinishAdding(refused);
}

void Player::DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        // Paths with another extension are passed over and do not appear among the refused names.
        if (HasMp3Extension(path)) {
            AddChosenEntry(path, refused);
        }
        host_.ProcessEvents();
    }
    ShowRefusedEntries(refused);
}

void Player::DeleteSelectedEntry() {
    const int row = playlist_.SelectedRow();
    if (row < 0) {
        return;
    }
    const int n = row + 1;
    // playingEntry must keep pointing at the same track once the rows move up: while entry 5
    // plays, deleting entry 3 makes it 4. Deleting the playing entry stops the media and leaves 0;
    // deleting a later one changes nothing here.
    if (n < playlist_.playingEntry) {
        --playlist_.playingEntry;
    } else if (n == playlist_.playingEntry) {
        media_.Stop();
        playlist_.playingEntry = 0;
    }
    playlist_.Remove(n);
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    host_.PumpDelay(100);
    SaveAfterEdit();
}

void Player::DeleteAllEntries() {
    if (playlist_.Count() == 0) {
        return;
    }
    media_.Stop();
    playlist_.Clear();
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    host_.PumpDelay(100);
    SaveAfterEdit();
}

void Player::SelectPlaylistRow(int row) {
    playlist_.SetSelectedRow(row);
    Changed(kPlaylistSelectionChanged);
}

// A paused player is resumed first, which restarts the timer and sets the buttons back to playing
// before the old track is closed.
void Player::PlaylistRowDoubleClicked(int row) {
    if (state_.resumeEnabled) {
        ResumePlayback();
    }
    SelectPlaylistRow(row);
    StartHighlightedEntry();
}

void Player::NextTrack() {
    SelectPlaylistRow(playlist_.SelectedRow() + 1);
    StartHighlightedEntry();
}

void Player::PreviousTrack() {
    SelectPlaylistRow(playlist_.SelectedRow() - 1);
    StartHighlightedEntry();
}

void Player::StartHighlightedEntry() {
    ResetRepeatState();
    SetPlaybackTimer(0);
    media_.Stop();
    media_.Close();
    // A pause ends with the track it held: the entry started next plays, so
    // the buttons, the desktop's status and the next ← follow what is heard.
    if (state_.resumeEnabled) {
        SetPauseButtons(false);
    }
    PlayPlaylistItem(playlist_.SelectedRow() + 1);
}

void Player::ChoosePlayMode(PlayMode mode) {
    // Choosing the mode already in force switches it off.
    state_.playMode = state_.playMode == mode ? PlayMode::None : mode;
    Changed(kPlayModeChanged);
    KeepChoices();
}

// Reached from CheckMediaEnd once the media is stopped. The order continues from the entry that
// played, not from the highlighted one; with nothing to follow, the player simply stays stopped.
void Player::OnTrackEnd() {
    const std::optional<int> next = NextByPlayOrder(playlist_.playingEntry);
    if (!next) {
        return;
    }
    PlayPlaylistItem(*next);
    // Takes over a count of 1 as well, which ResetRepeatState would leave out.
    if (state_.playMode == PlayMode::InOrder) {
        state_.activeRepeatCount = state_.repeatCountText;
    }
    ResetRepeatCounter();
}

// Returns the number of the entry to play next, or nothing when the order ends, and moves the
// highlight as a side effect except in RepeatOne. Only Random consults tried, which needs count +
// 1 elements because it is indexed by entry number; for the other modes PlayPlaylistItem itself
// notices an entry that comes round again.
std::optional<int> Player::NextByPlayOrder(int from, const std::vector<bool>* tried) {
    const int count = playlist_.Count();
    switch (state_.playMode) {
        case PlayMode::None:
            return std::nullopt;
        case PlayMode::RepeatOne:
            if (from < 1 || from > count) {
                return std::nullopt;
            }
            return from;
        case PlayMode::RepeatAll:
            if (from == count) {
                SelectPlaylistRow(0);
                return playlist_.SelectedRow() + 1;
            }
            if (from >= count) {
                return std::nullopt;
            }
            SelectPlaylistRow(playlist_.SelectedRow() + 1);
            return from + 1;
        case PlayMode::InOrder:
            if (from >= count) {
                return std::nullopt;
            }
            SelectPlaylistRow(playlist_.SelectedRow() + 1);
            return from + 1;
        case PlayMode::Random: {
            int left = count;
            if (tried != nullptr) {
                for (int n = 1; n <= count; ++n) {
                    left -= (*tried)[static_cast<std::size_t>(n)] ? 1 : 0;
                }
            }
            if (left <= 0) {
                // 0 differs from an empty result: PlayPlaylistItem takes it as an order that has
                // run out and tells the learner that playback stopped. Given 0 by OnTrackEnd, it
                // does nothing.
                return 0;
            }
            // The k-th entry not tried yet, uniformly among them.
            int k = DrawEntryNumber(left);
            // With 5 entries, 2 and 4 tried, left is 3. For k = 2 the walk counts entry 1, skips 2
            // and stops at 3. Since k is at most the number of untried entries, r cannot pass
            // count.
            int r = 0;
            while (k > 0) {
                ++r;
                if (tried == nullptr || !(*tried)[static_cast<std::size_t>(r)]) {
                    --k;
                }
            }
            SelectPlaylistRow(r - 1);
            return r;
        }
    }
    return std::nullopt;
}

// Gives a number from 1 to count, both included; count must be at least 1. The generator is seeded
// once, on the first draw, and the clock is mixed in because random_device may be deterministic on
// some platforms.
int Player::DrawEntryNumber(int count) {
    if (!randomSeeded_) {
        std::random_device device;
        std::seed_seq seed{
            device(), device(),
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        random_.seed(seed);
        randomSeeded_ = true;
    }
    return std::uniform_int_distribution<int>(1, count)(random_);
}

// An entry that cannot be played is named, and the play order moves on from
// it, each entry tried at most once, until one starts or the order finds
// nothing more to try. The engine then stays stopped: it never opens the
// same unplayable file again on every tick.
void Player::PlayPlaylistItem(int n) {
    const int count = playlist_.Count();
    if (n < 1 || n > count) {
        return;
    }
    std::vector<std::string> failures;
    std::vector<bool> tried;
    bool started = false;
    bool stopped = false;
    for (;;) {
        std::string failure;
        if (StartEntry(n, failure)) {
            started = true;
            break;
        }
        failures.push_back(std::move(failure));
        // Allocates on the first failure only; later calls keep the size. Element 0 stays unused
        // so that entry numbers index directly.
        tried.resize(static_cast<std::size_t>(count) + 1);
        tried[static_cast<std::size_t>(n)] = true;
        // In a list of 3, RepeatAll starting at a failing entry 2 tries 2, 3 and 1, then gets 2
        // again and stops. InOrder tries 2 and 3 and ends with no next entry, so stopped stays
        // false.
        const std::optional<int> next = NextByPlayOrder(n, &tried);
        if (!next) {
            break;
        }
        if (*next < 1 || tried[static_cast<std::size_t>(*next)]) {
            // The order goes round to what failed already (in random order:
            // every entry failed).
            stopped = true;
            break;
        }
        n = *next;
    }
    if (failures.empty()) {
        return;
    }
    if (!started) {
        LeaveUnstarted();
    }
    // Also reached when a later entry did start, so that the skipped ones are named. As no entry
    // is tried twice, as many failures as entries means the whole list failed.
    ShowUnplayableEntries(failures, stopped, static_cast<int>(failures.size()) == count);
}

bool Player::StartEntry(int n, std::string& failure) {
    table_.Clear();
    Changed(kTableChanged);
    SetCurrentRow(-1);

    const std::string path = playlist_.Path(n);
    const int row = playlist_.SelectedRow();
    const auto fail = [&](const std::string& name, const std::string& reason) {
        failure = "无法播放：" + name + "（" + reason + "）";
        SetCaption(failure + PositionInList(row, playlist_.Count()));
        return false;
    };
    // Only a local file is played: a line of the playlist file may hold an
    // address ("http://...") or a text that looks like an option ("-v"), and
    // a special file (a FIFO) would hang the player.
    if (!IsLocalFilePath(path)) {
        media_.Close();
        return fail(playlist_.RowText(n - 1), "不是本地文件");
    }
    TrackPaths paths = DeriveTrackPaths(path);
    state_.trackFolderText = std::move(paths.folder);
    trackFolderId_ = FolderIdOf(state_.trackFolderText);
    state_.entryPathText = path;
    state_.decodedWavText = std::move(paths.decodedWav);
    state_.convertedWavText = std::move(paths.convertedWav);

    // Only a speed copy of ours plays in the entry's place: not the learner's
    // own file at its name, nor one reached through a link that another
    // account may have laid.
    const bool copy =
        state_.speedChecked && IsOurSpeedCopyAt(state_.convertedWavText, state_.decodedWavText);
    const std::string& file = copy ? state_.convertedWavText : path;
    if (!media_.OpenFile(file)) {
        return fail(copy ? TextAfterLast(file, "/") : playlist_.RowText(n - 1),
                    UnplayableReason(file));
    }
    if (copy) {
        host_.ShowBalloonTip(kConvertedCopyTip, Control::SpeedButton, 35, 190);
    }
    playlist_.playingEntry = n;
    state_.songPathText = file;
    LoadTrack();
    const std::string shownName = copy ? state_.convertedWavText : playlist_.RowText(row);
    SetCaption("当前播放：" + shownName + PositionInList(row, playlist_.Count()));
    return true;
}

void Player::LeaveUnstarted() {
    playlist_.playingEntry = 0;
    SetPlaybackTimer(0);
    ShowCurrentLine();  // the table is empty: the subtitle box empties
}

void Player::ShowUnplayableEntries(const std::vector<std::string>& failures, bool stopped,
                                   bool wholeList) {
    // A tip names at most this many files, then says how many there were.
    constexpr std::size_t kNamed = 5;
    std::string tip;
    for (std::size_t i = 0; i < failures.size() && i < kNamed; ++i) {
        tip += (i == 0 ? "" : "\r\n") + failures[i];
    }
    if (failures.size() > kNamed) {
        tip += "\r\n……共" + std::to_string(failures.size()) + "个文件无法播放";
    }
    // The closing line appears only when the order led back to failed entries or ran out of
    // untried ones, not when it merely reached its end.
    if (stopped) {
        tip += wholeList ? "\r\n播放列表中没有可以播放的文件，已停止播放。" : "\r\n已停止播放。";
    }
    host_.ShowBalloonTip(tip, Control::PlaylistBox, 35, 150);
}

void Player::ResetRepeatState() {
    if (TextToNumber(state_.repeatCountText) > 1) {
        state_.activeRepeatCount = state_.repeatCountText;
    }
    ResetRepeatCounter();
}

// For a count of 3 the counter starts at 0 and becomes 1 when the engine counts the first pass;
// for a count of 1 it shows 1 straight away. Other values, such as 0, leave the counter alone and
// mark nothing.
void Player::ResetRepeatCounter() {
    const double count = TextToNumber(state_.repeatCountText);
    if (count > 1) {
        state_.repeatCounter = "0";
    } else if (count == 1) {
        state_.repeatCounter = "1";
    } else {
        return;
    }
    Changed(kCounterChanged);
}

void Player::OpenPaths(const std::vector<std::string>& paths) {
    const int firstAdded = playlist_.Count() + 1;
    std::vector<std::string> refused;
    std::string unopened;
    for (const std::string& given : paths) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        const std::string path = error ? given : absolute.lexically_normal().string();
        const std::string problem = GivenPathProblem(path);
        if (!problem.empty()) {
            unopened += (unopened.empty() ? "" : "\r\n") + std::string("无法打开：") + given +
                        "（" + problem + "）";
        } else if (std::filesystem::is_directory(path, error)) {
            // A folder handed over again adds only what the list lacks.
            for (const std::string& file : ListMp3Files(path)) {
                if (!playlist_.Contains(file)) {
                    AddChosenEntry(file, refused);
                }
            }
        } else {
            AddChosenEntry(path, refused);
        }
    }
    if (!unopened.empty()) {
        host_.ShowBalloonTip(unopened, Control::PlaylistBox, 35, 150);
    }
    ShowRefusedEntries(refused);
    if (playlist_.Count() < firstAdded) {
        return;
    }
    state_.trackFolderText.clear();
    trackFolderId_.reset();
    SaveAfterEdit();
    PlaylistRowDoubleClicked(firstAdded - 1);
}

}  // namespace vorlan
