#include <sys/stat.h>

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

void Player::SavePlaylist() {
    WritePlaylistFile(PlaylistFilePath(), playlist_);
}

void Player::LoadPlaylist() {
    const std::optional<std::vector<PlaylistEntry>> entries = ReadPlaylistFile(PlaylistFilePath());
    if (!entries) {
        return;
    }
    playlist_.Clear();
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    for (const PlaylistEntry& entry : *entries) {
        AddPlaylistEntry(entry.path, entry.lyric);
    }
}

void Player::AddFiles(const std::vector<std::string>& chosenFiles) {
    state_.trackFolderText.clear();
    for (const std::string& path : chosenFiles) {
        AddPlaylistEntry(path);
    }
    SelectPlaylistRow(playlist_.Count() - 1);
    host_.PumpDelay(100);
    SavePlaylist();
    host_.ShowBalloonTip(kPlaylistTip, Control::PlaylistBox, 35, 150);
}

void Player::AddFolder(const std::optional<std::string>& chosenFolder) {
    state_.trackFolderText.clear();
    if (chosenFolder) {
        for (const std::string& path : ListMp3Files(*chosenFolder)) {
            AddPlaylistEntry(path);
        }
    }
    host_.PumpDelay(100);
    SavePlaylist();
    host_.ShowBalloonTip(kPlaylistTip, Control::PlaylistBox, 35, 150);
}

void Player::DropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (HasMp3Extension(path)) {
            AddPlaylistEntry(path);
        }
        host_.ProcessEvents();
    }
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
    SavePlaylist();
}

void Player::DeleteAllEntries() {
    if (playlist_.Count() == 0) {
        return;
    }
    media_.Stop();
    playlist_.Clear();
    Changed(kPlaylistChanged | kPlaylistSelectionChanged);
    host_.PumpDelay(100);
    SavePlaylist();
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
    for (const std::string& given : paths) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        const std::string path = error ? given : absolute.lexically_normal().string();
        if (std::filesystem::is_directory(path, error)) {
            for (const std::string& file : ListMp3Files(path)) {
                AddPlaylistEntry(file);
            }
        } else if (HasMp3Extension(path) && FileExists(path)) {
            AddPlaylistEntry(path);
        }
    }
    if (playlist_.Count() < firstAdded) {
        return;
    }
    state_.trackFolderText.clear();
    SavePlaylist();
    PlaylistRowDoubleClicked(firstAdded - 1);
}

}  // namespace vorlan
