#include <algorithm>
#include <filesystem>

#include "core/player/Player.h"
#include "core/playlist/PlaylistFile.h"
#include "core/settings/ProfileFile.h"
#include "core/study/Notebook.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// homePageButton opens two addresses, kept as keys of the settings file; the
// defaults are the help and about pages carried in the program.
constexpr std::string_view kHomeSection = "官网";

struct HomePage {
    std::string_view key;
    std::string_view carriedPage;
};
constexpr HomePage kHomePages[] = {{"商店页", "帮助.html"}, {"主页", "关于.html"}};

// How much of a refused value the tip shows, in characters.
constexpr std::size_t kShownValueChars = 80;

}  // namespace

void Player::StartUp(GlobalHotkeys& hotkeys) {
    // The keys are taken as the learner chose them last time: the bare
    // arrows are never taken from the other programs against that choice.
    RestoreChoice(kHotkeyChoiceKey);
    refusedHotkeys_ = study_.RegisterHotkeys(hotkeys);
    stage_.host.PrepareDataFolder(stage_.dataDir);
    display_.LoadDisplaySettings();
    playlist_.Load();
    stage_.lyrics.Open(kLyricsWindowHeight);
    RestoreChoices();
    display_.ApplyLyricsFont();
}

void Player::FinishStartUp() {
    holdsDataFolder_ = true;
    // Only now, with the data folder held, may leftovers of an interrupted
    // save be removed: a second instance never touches the first one's files.
    const std::string folderNotes = playlist_.TidyDataFolder();
    // Something that is no readable file where the settings file belongs is
    // never replaced, so no choice can be kept: said once, here.
    const std::string settingsNote = settings_.Problem().empty()
                                         ? std::string()
                                         : "无法保存设置：" + settings_.Path() + "（" +
                                               settings_.Problem() +
                                               "），所选的字体、颜色和播放设置都不会保留。";
    std::string notes;
    for (const std::string& part :
         {sessionNotes_, refusedHotkeys_, folderNotes, settingsNote, UnsavedFilesNote()}) {
        notes += notes.empty() || part.empty() ? "" : "\r\n";
        notes += part;
    }
    sessionNotes_.clear();
    refusedHotkeys_.clear();
    if (!notes.empty()) {
        stage_.host.ShowStartUpNotes(notes);
    }
}

void Player::AddStartUpNote(const std::string& note) {
    sessionNotes_ += sessionNotes_.empty() || note.empty() ? "" : "\r\n";
    sessionNotes_ += note;
}

bool Player::ShutDown(GlobalHotkeys& hotkeys, CloseRequest request) {
    if (!holdsDataFolder_) {
        return true;
    }
    if (closing_) {
        if (request == CloseRequest::FromOutside) {
            EndQuestionForOutsideClose();
        }
        return false;
    }
    // The saves come first: when one fails, the learner may call the close
    // off, and everything goes on as before.
    closing_ = true;
    closingFromOutside_ = request == CloseRequest::FromOutside;
    const bool mayClose = SaveBeforeClose();
    closing_ = false;
    closingFromOutside_ = false;
    if (!mayClose) {
        return false;
    }
    if (volumeWaits_) {
        KeepChoices();
    }
    KeepPlace();
    settings_.Flush();
    holdsDataFolder_ = false;
    study_.UnregisterHotkeys(hotkeys);
    // A conversion that is going ends with the program: its program, and its
    // temporary file, go.
    speed_.CancelConversion();
    return true;
}

void Player::SaveForSessionEnd() {
    if (!holdsDataFolder_) {
        return;
    }
    if (closing_) {
        EndQuestionForOutsideClose();
        return;
    }
    closing_ = true;
    closingFromOutside_ = true;
    SaveBeforeClose();
    // The session's manager may end the program right after.
    settings_.Flush();
    closing_ = false;
    closingFromOutside_ = false;
}

void Player::EndQuestionForOutsideClose() {
    if (!closingFromOutside_) {
        closingFromOutside_ = true;
        stage_.host.DismissQuestion();
    }
}

void Player::KeepUnsaved(bool playlist, bool notes) {
    if (playlist) {
        playlist_.SaveCopy(stage_.PlaylistFilePath() + std::string(kUnsavedPlaylistMark));
    }
    if (notes) {
        study_.KeepUnsavedNotes();
    }
}

bool Player::SaveBeforeClose() {
    std::string playlistError;
    std::string notebookError;
    const bool playlistSaved = playlist_.Save(&playlistError);
    const bool notebookSaved = study_.SaveNotebookAtClose(&notebookError);
    if (playlistSaved && notebookSaved) {
        return true;
    }
    std::string question;
    if (!playlistSaved) {
        question += "播放列表保存失败：" + playlistError + "\r\n";
    }
    if (!notebookSaved) {
        question += "记错本保存失败：" + notebookError + "\r\n";
    }
    if (!closingFromOutside_) {
        const bool closeAnyway = stage_.host.AskYesNo(question + "仍然退出吗？");
        // A close from outside may have ended the question meanwhile.
        if (!closingFromOutside_) {
            return closeAnyway;
        }
    }
    KeepUnsaved(!playlistSaved, !notebookSaved);
    return true;
}

std::string Player::UnsavedFilesNote() const {
    // A note names at most this many files, then says how many there are.
    constexpr std::size_t kNamed = 5;
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    const std::string playlist = stage_.PlaylistFilePath() + std::string(kUnsavedPlaylistMark);
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(playlist, error))) {
        found.push_back(playlist);
    }
    const std::pair<std::string, std::string_view> notesPlaces[] = {
        {stage_.NotebookFolder(), kUnsavedNotesPrefix},
        {stage_.dataDir, kUnsavedNotesInDataFolder}};
    for (const auto& [folder, prefix] : notesPlaces) {
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(prefix) && name.ends_with(".txt") && it->is_regular_file(error)) {
                names.push_back(folder + "/" + name);
            }
        }
        std::sort(names.begin(), names.end());
        found.insert(found.end(), names.begin(), names.end());
        error.clear();
    }
    if (found.empty()) {
        return {};
    }
    std::string note = "上次退出时没能保存的内容已另存为：";
    for (std::size_t i = 0; i < found.size() && i < kNamed; ++i) {
        note += "\r\n" + found[i];
    }
    if (found.size() > kNamed) {
        note += "\r\n……共" + std::to_string(found.size()) + "个文件";
    }
    return note + "\r\n（移走或改名后不再提示）";
}

void Player::OpenHomePages() {
    for (const HomePage& page : kHomePages) {
        const std::string address = settings_.Get(kHomeSection, page.key, "");
        if (stage_.host.OpenWebAddress(address)) {
            continue;
        }
        if (!address.empty()) {
            stage_.host.ShowTip(
                Tip::HomePage,
                "不是网址，未打开：" + std::string(Utf8Prefix(address, kShownValueChars)));
        }
        stage_.host.OpenCarriedPage(page.carriedPage, stage_.dataDir + "/temp");
    }
}

}  // namespace vorlan
