#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "core/Player.h"
#include "core/playlist/FolderListing.h"
#include "core/playlist/PlaylistFile.h"
#include "core/playlist/TrackPaths.h"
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

bool Player::SavePlaylist(std::string* error) {
    std::string reason;
    const bool saved =
        ClearPlaylistPath(&reason) && WritePlaylistFile(PlaylistFilePath(), playlist_, &reason);
    if (!saved && error != nullptr) {
        *error = std::move(reason);
    }
    return saved;
}

void Player::LoadPlaylist() {
    PlaylistFileRead read = ReadPlaylistFile(PlaylistFilePath());
    if (read.status == PlaylistFileRead::Status::NotAPlaylist) {
        foreignPlaylistReason_ = std::move(read.reason);
        return;
    }
    foreignPlaylistReason_.clear();
    if (read.status != PlaylistFileRead::Status::Read) {
        return;
    }
    playlist_.Clear();
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    for (const PlaylistEntry& entry : read.entries) {
        AddPlaylistEntry(entry.path, entry.lyric);
    }
}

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
    PlayPlaylistItem(playlist_.SelectedRow() + 1);
}

void Player::ChoosePlayMode(PlayMode mode) {
    state_.playMode = state_.playMode == mode ? PlayMode::None : mode;
    Changed(kPlayModeChanged);
}

void Player::OnTrackEnd() {
    const int count = playlist_.Count();
    int& playing = playlist_.playingEntry;
    switch (state_.playMode) {
        case PlayMode::None:
            return;
        case PlayMode::RepeatOne:
            if (playing < 1 || playing > count) {
                return;
            }
            PlayPlaylistItem(playing);
            break;
        case PlayMode::RepeatAll:
            if (playing == count) {
                SelectPlaylistRow(0);
                playing = playlist_.SelectedRow() + 1;
                PlayPlaylistItem(playing);
            } else if (playing >= count) {
                return;
            } else {
                SelectPlaylistRow(playlist_.SelectedRow() + 1);
                PlayPlaylistItem(playing + 1);
            }
            break;
        case PlayMode::InOrder:
            if (playing >= count) {
                return;
            }
            SelectPlaylistRow(playlist_.SelectedRow() + 1);
            PlayPlaylistItem(playing + 1);
            state_.activeRepeatCount = state_.repeatCountText;
            break;
        case PlayMode::Random:
            if (count > 0) {
                const int r = DrawEntryNumber(count);
                SelectPlaylistRow(r - 1);
                PlayPlaylistItem(r);
            }
            break;
    }
    ResetRepeatCounter();
}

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

void Player::PlayPlaylistItem(int n) {
    if (n < 1 || n > playlist_.Count()) {
        return;
    }
    table_.Clear();
    Changed(kTableChanged | kRowChanged);

    const std::string path = playlist_.Path(n);
    // Only a local file is played: a line of the playlist file may hold an
    // address ("http://...") or a text that looks like an option ("-v"), and
    // a special file (a FIFO) would hang the player.
    struct stat status {};
    if (!path.starts_with('/') ||
        (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))) {
        host_.ShowBalloonTip("无法播放：" + playlist_.RowText(n - 1) + "（不是本地文件）",
                             Control::PlaylistBox, 35, 150);
        return;
    }
    TrackPaths paths = DeriveTrackPaths(path);
    state_.trackFolderText = std::move(paths.folder);
    state_.entryPathText = path;
    state_.decodedWavText = std::move(paths.decodedWav);
    state_.convertedWavText = std::move(paths.convertedWav);

    const int row = playlist_.SelectedRow();
    std::string shownName;
    if (state_.speedChecked && FileExists(state_.convertedWavText)) {
        host_.ShowBalloonTip(kConvertedCopyTip, Control::SpeedButton, 35, 190);
        media_.OpenFile(state_.convertedWavText);
        playlist_.playingEntry = n;
        state_.songPathText = state_.convertedWavText;
        LoadTrack();
        shownName = state_.convertedWavText;
    } else {
        media_.OpenFile(path);
        playlist_.playingEntry = n;
        state_.songPathText = path;
        LoadTrack();
        shownName = playlist_.RowText(row);
    }
    state_.caption = "当前播放：" + shownName + PositionInList(row, playlist_.Count());
    Changed(kCaptionChanged);
}

void Player::ResetRepeatState() {
    if (TextToNumber(state_.repeatCountText) > 1) {
        state_.activeRepeatCount = state_.repeatCountText;
    }
    ResetRepeatCounter();
}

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
    for (const std::string& given : paths) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        const std::string path = error ? given : absolute.lexically_normal().string();
        if (std::filesystem::is_directory(path, error)) {
            for (const std::string& file : ListMp3Files(path)) {
                AddChosenEntry(file, refused);
            }
        } else if (HasMp3Extension(path) && FileExists(path)) {
            AddChosenEntry(path, refused);
        }
    }
    ShowRefusedEntries(refused);
    if (playlist_.Count() < firstAdded) {
        return;
    }
    state_.trackFolderText.clear();
    SaveAfterEdit();
    PlaylistRowDoubleClicked(firstAdded - 1);
}

}  // namespace vorlan
