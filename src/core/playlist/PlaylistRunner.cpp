#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "core/playlist/FirstRunLesson.h"
#include "core/playlist/FolderListing.h"
#include "core/playlist/PlayableFile.h"
#include "core/playlist/PlaylistFile.h"
#include "core/playlist/PlaylistRunner.h"
#include "core/playlist/TrackPaths.h"
#include "core/speed/ConvertedCopies.h"
#include "core/speed/ToolProcesses.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr const char* kPlaylistTip = "双击音频文件进行播放！";
constexpr const char* kConvertedCopyTip = "如字幕不同步，请点击【变速】！";
// How long the window shows an edit of the list before it is saved.
constexpr int kShowListMs = 100;

// "   3|12": the highlighted entry's number and the number of rows, as the
// caption shows them after the track's name.
std::string PositionInList(int row, int rowCount) {
    return "   " + std::to_string(row + 1) + "|" + std::to_string(rowCount);
}

}  // namespace

void PlaylistRunner::AddEntry(const std::string& path, const std::string& lyric) {
    playlist_.Add(path, lyric);
    stage_.Changed(kPlaylistChanged);
}

bool PlaylistRunner::Save(std::string* error) {
    std::string reason;
    const bool saved = ClearPlaylistPath(&reason) &&
                       WritePlaylistFile(stage_.PlaylistFilePath(), playlist_, &reason);
    if (!saved && error != nullptr) {
        *error = std::move(reason);
    }
    return saved;
}

void PlaylistRunner::Load() {
    PlaylistFileRead read = ReadPlaylistFile(stage_.PlaylistFilePath());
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
        if (!lesson.empty() && playlist_.Count() == 0 &&
            ::lstat(stage_.PlaylistFilePath().c_str(), &st) != 0 && errno == ENOENT &&
            ::stat(lesson.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            AddEntry(lesson);
            SelectRow(0);
            stage_.host.ShowTip(Tip::PlaylistNote, kPlaylistTip);
        }
        return;
    }
    playlist_.Clear();
    stage_.Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    for (const PlaylistEntry& entry : read.entries) {
        AddEntry(entry.path, entry.lyric);
    }
}

void PlaylistRunner::SaveCopy(const std::string& path) const {
    WritePlaylistFile(path, playlist_);
}

bool PlaylistRunner::ClearPlaylistPath(std::string* error) {
    if (!playlistSaveBlocked_.empty()) {
        *error = playlistSaveBlocked_;
        return false;
    }
    if (foreignPlaylistReason_.empty()) {
        return true;
    }
    const std::string path = stage_.PlaylistFilePath();
    std::string reason;
    std::optional<std::string> movedTo = MoveAside(path, &reason);
    if (movedTo) {
        playlistSetAside_ = std::move(*movedTo);
        foreignPlaylistReason_.clear();
        return true;
    }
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

std::string PlaylistRunner::TidyDataFolder() {
    for (const std::string& folder :
         {stage_.dataDir, stage_.NotebookFolder(), stage_.dataDir + "/temp"}) {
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
    const bool writable = CheckFolderWritable(stage_.dataDir, &reason);
    if (!writable) {
        notes.push_back("数据文件夹无法写入：" + stage_.dataDir + "（" + reason +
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

void PlaylistRunner::AddChosenEntry(const std::string& path, std::vector<std::string>& refused) {
    if (CanStorePath(path)) {
        AddEntry(path);
    } else {
        refused.push_back(path);
    }
}

void PlaylistRunner::ShowRefusedEntries(const std::vector<std::string>& refused) {
    // A tip names at most this many files, then says how many there were.
    constexpr std::size_t kNamed = 5;
    if (refused.empty()) {
        return;
    }
    std::string tip;
    for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) {
        std::string name = TextAfterLast(refused[i], "/");
        const bool lineBreak = name.find_first_of("\r\n") != std::string::npos;
        // The tip shows the name on one line, its line breaks as spaces.
        for (char& c : name) {
            c = (c == '\r' || c == '\n') ? ' ' : c;
        }
        tip += (tip.empty() ? "" : "\r\n") + std::string("无法添加：") + name +
               (lineBreak ? "（文件名中有换行符）"
                          : "（文件名中有“" + std::string(kLyricSeparator) + "”）");
    }
    if (refused.size() > kNamed) {
        tip += "\r\n……共" + std::to_string(refused.size()) + "个文件无法添加";
    }
    stage_.host.ShowTip(Tip::PlaylistNote, tip);
}

void PlaylistRunner::FinishAdding(std::vector<std::string> refused) {
    // One tip at a time: a failure, else the refused names, else the hint.
    if (!SaveAfterEdit()) {
        return;
    }
    if (refused.empty()) {
        stage_.host.ShowTip(Tip::PlaylistNote, kPlaylistTip);
    } else {
        ShowRefusedEntries(refused);
    }
}

bool PlaylistRunner::SaveAfterEdit() {
    std::string error;
    if (Save(&error)) {
        return true;
    }
    stage_.host.ShowTip(Tip::PlaylistNote, "保存失败：" + error);
    return false;
}

void PlaylistRunner::AddFiles(const std::vector<std::string>& chosenFiles) {
    ForgetLessonFolder();
    std::vector<std::string> refused;
    for (const std::string& path : chosenFiles) {
        AddChosenEntry(path, refused);
    }
    SelectRow(playlist_.Count() - 1);
    stage_.host.RunLater(kShowListMs, [this, refused] { FinishAdding(refused); });
}

void PlaylistRunner::AddFolder(const std::optional<std::string>& chosenFolder) {
    ForgetLessonFolder();
    std::vector<std::string> refused;
    if (chosenFolder) {
        for (const std::string& path : ListMp3Files(*chosenFolder)) {
            AddChosenEntry(path, refused);
        }
    }
    stage_.host.RunLater(kShowListMs, [this, refused] { FinishAdding(refused); });
}

void PlaylistRunner::DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        if (HasMp3Extension(path)) {
            AddChosenEntry(path, refused);
        }
    }
    ShowRefusedEntries(refused);
}

void PlaylistRunner::DeleteSelectedEntry() {
    const int row = playlist_.SelectedRow();
    if (row < 0) {
        return;
    }
    const int n = row + 1;
    if (n < playlist_.playingEntry) {
        --playlist_.playingEntry;
    } else if (n == playlist_.playingEntry) {
        stage_.media.Stop();
        playlist_.playingEntry = 0;
    }
    playlist_.Remove(n);
    stage_.Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    stage_.host.RunLater(kShowListMs, [this] { SaveAfterEdit(); });
}

void PlaylistRunner::DeleteAllEntries() {
    if (playlist_.Count() == 0) {
        return;
    }
    stage_.media.Stop();
    playlist_.Clear();
    stage_.Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    stage_.host.RunLater(kShowListMs, [this] { SaveAfterEdit(); });
}

void PlaylistRunner::SelectRow(int row) {
    playlist_.SetSelectedRow(row);
    stage_.Changed(kPlaylistSelectionChanged);
}

void PlaylistRunner::RowDoubleClicked(int row) {
    if (stage_.state.resumeEnabled) {
        engine_.Resume();
    }
    SelectRow(row);
    StartHighlightedEntry();
}

void PlaylistRunner::NextTrack() {
    SelectRow(playlist_.SelectedRow() + 1);
    StartHighlightedEntry();
}

void PlaylistRunner::PreviousTrack() {
    SelectRow(playlist_.SelectedRow() - 1);
    StartHighlightedEntry();
}

void PlaylistRunner::StartHighlightedEntry() {
    engine_.ResetRepeatState();
    stage_.SetPlaybackTimer(0);
    stage_.media.Stop();
    stage_.media.Close();
    // A pause ends with the track it held: the entry started next plays, so
    // the buttons, the desktop's status and the next ← follow what is heard.
    if (stage_.state.resumeEnabled) {
        engine_.SetPauseButtons(false);
    }
    PlayItem(playlist_.SelectedRow() + 1);
}

void PlaylistRunner::RestartHighlighted() {
    if (stage_.state.resumeEnabled) {
        engine_.Resume();
    }
    engine_.ResetRepeatState();
    stage_.SetPlaybackTimer(0);
    stage_.media.Stop();
    stage_.media.Close();
    PlayItem(playlist_.SelectedRow() + 1);
}

bool PlaylistRunner::StartQuietly(int n) {
    SelectRow(n - 1);
    engine_.ResetRepeatState();
    stage_.SetPlaybackTimer(0);
    stage_.media.Stop();
    stage_.media.Close();
    std::string failure;
    if (StartEntry(n, failure)) {
        return true;
    }
    LeaveUnstarted();
    stage_.SetCaption(std::string(kProductName));
    return false;
}

void PlaylistRunner::ForgetLessonFolder() {
    stage_.state.trackFolderText.clear();
    lessonFolderId_.reset();
}

void PlaylistRunner::ChoosePlayMode(PlayMode mode) {
    stage_.state.playMode = stage_.state.playMode == mode ? PlayMode::None : mode;
    stage_.Changed(kPlayModeChanged);
}

void PlaylistRunner::OnTrackEnd() {
    const std::optional<int> next = NextByPlayOrder(playlist_.playingEntry);
    if (!next) {
        return;
    }
    PlayItem(*next);
    if (stage_.state.playMode == PlayMode::InOrder) {
        stage_.state.activeRepeatCount = stage_.state.repeatCountText;
    }
    engine_.ResetRepeatCounter();
}

std::optional<int> PlaylistRunner::NextByPlayOrder(int from, const std::vector<bool>* tried) {
    const int count = playlist_.Count();
    switch (stage_.state.playMode) {
        case PlayMode::None:
            return std::nullopt;
        case PlayMode::RepeatOne:
            if (from < 1 || from > count) {
                return std::nullopt;
            }
            return from;
        case PlayMode::RepeatAll:
            if (from == count) {
                SelectRow(0);
                return playlist_.SelectedRow() + 1;
            }
            if (from >= count) {
                return std::nullopt;
            }
            SelectRow(playlist_.SelectedRow() + 1);
            return from + 1;
        case PlayMode::InOrder:
            if (from >= count) {
                return std::nullopt;
            }
            SelectRow(playlist_.SelectedRow() + 1);
            return from + 1;
        case PlayMode::Random: {
            int left = count;
            if (tried != nullptr) {
                for (int n = 1; n <= count; ++n) {
                    left -= (*tried)[static_cast<std::size_t>(n)] ? 1 : 0;
                }
            }
            if (left <= 0) {
                return 0;
            }
            // The k-th entry not tried yet, uniformly among them.
            int k = DrawEntryNumber(left);
            int r = 0;
            while (k > 0) {
                ++r;
                if (tried == nullptr || !(*tried)[static_cast<std::size_t>(r)]) {
                    --k;
                }
            }
            SelectRow(r - 1);
            return r;
        }
    }
    return std::nullopt;
}

int PlaylistRunner::DrawEntryNumber(int count) {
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
void PlaylistRunner::PlayItem(int n) {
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
        tried.resize(static_cast<std::size_t>(count) + 1);
        tried[static_cast<std::size_t>(n)] = true;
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
    ShowUnplayableEntries(failures, stopped, static_cast<int>(failures.size()) == count);
}

bool PlaylistRunner::StartEntry(int n, std::string& failure) {
    stage_.table.Clear();
    stage_.Changed(kTableChanged);
    stage_.SetCurrentRow(-1);

    const std::string path = playlist_.Path(n);
    const int row = playlist_.SelectedRow();
    const auto fail = [&](const std::string& name, const std::string& reason) {
        failure = "无法播放：" + name + "（" + reason + "）";
        stage_.SetCaption(failure + PositionInList(row, playlist_.Count()));
        return false;
    };
    // Only a local file is played: a line of the playlist file may hold an
    // address ("http://...") or a text that looks like an option ("-v"), and
    // a special file (a FIFO) would hang the player.
    if (!IsLocalFilePath(path)) {
        stage_.media.Close();
        return fail(playlist_.RowText(n - 1), "不是本地文件");
    }
    TrackPaths paths = DeriveTrackPaths(path);
    stage_.state.trackFolderText = std::move(paths.folder);
    lessonFolderId_ = FolderIdOf(stage_.state.trackFolderText);
    stage_.state.entryPathText = path;
    stage_.state.decodedWavText = std::move(paths.decodedWav);
    stage_.state.convertedWavText = std::move(paths.convertedWav);

    // Only a speed copy of ours plays in the entry's place: not the learner's
    // own file at its name, nor one reached through a link that another
    // account may have laid.
    const bool copy = stage_.state.speedChecked &&
                      IsOurSpeedCopyAt(stage_.state.convertedWavText, stage_.state.decodedWavText);
    const std::string& file = copy ? stage_.state.convertedWavText : path;
    if (!stage_.media.OpenFile(file)) {
        return fail(copy ? TextAfterLast(file, "/") : playlist_.RowText(n - 1),
                    UnplayableReason(file));
    }
    if (copy) {
        stage_.host.ShowTip(Tip::ConvertedCopyPlays, kConvertedCopyTip);
    }
    playlist_.playingEntry = n;
    stage_.state.songPathText = file;
    lesson_.LoadTrack();
    // The title the subtitle file gives, else the file's name.
    const std::string& title = lesson_.FileTags().title;
    const std::string shownName = !title.empty() ? title
                                  : copy         ? stage_.state.convertedWavText
                                                 : playlist_.RowText(row);
    stage_.SetCaption("当前播放：" + shownName + PositionInList(row, playlist_.Count()));
    return true;
}

void PlaylistRunner::LeaveUnstarted() {
    playlist_.playingEntry = 0;
    stage_.SetPlaybackTimer(0);
    display_.ShowCurrentLine();  // the table is empty: the subtitle box empties
}

void PlaylistRunner::ShowUnplayableEntries(const std::vector<std::string>& failures, bool stopped,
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
    if (stopped) {
        tip += wholeList ? "\r\n播放列表中没有可以播放的文件，已停止播放。" : "\r\n已停止播放。";
    }
    stage_.host.ShowTip(Tip::PlaylistNote, tip);
}

void PlaylistRunner::OpenPaths(const std::vector<std::string>& paths) {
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
        stage_.host.ShowTip(Tip::PlaylistNote, unopened);
    }
    ShowRefusedEntries(refused);
    if (playlist_.Count() < firstAdded) {
        return;
    }
    ForgetLessonFolder();
    SaveAfterEdit();
    RowDoubleClicked(firstAdded - 1);
}

}  // namespace vorlan
