#include "core/Player.h"
#include "core/settings/ProfileFile.h"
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
    refusedHotkeys_ = RegisterHotkeys(hotkeys);
    host_.PrepareDataFolder(dataDir_);
    LoadDisplaySettings();
    LoadPlaylist();
    lyrics_.Open(kLyricsWindowHeight);
    RestoreChoices();
    ApplyLyricsFont();
}

void Player::FinishStartUp() {
    holdsDataFolder_ = true;
    // Only now, with the data folder held, may leftovers of an interrupted
    // save be removed: a second instance never touches the first one's files.
    const std::string folderNotes = TidyDataFolder();
    std::string notes;
    for (const std::string& part : {sessionNotes_, refusedHotkeys_, folderNotes}) {
        notes += notes.empty() || part.empty() ? "" : "\r\n";
        notes += part;
    }
    sessionNotes_.clear();
    refusedHotkeys_.clear();
    if (!notes.empty()) {
        host_.ShowStartUpNotes(notes);
    }
}

void Player::AddStartUpNote(const std::string& note) {
    sessionNotes_ += sessionNotes_.empty() || note.empty() ? "" : "\r\n";
    sessionNotes_ += note;
}

bool Player::ShutDown(GlobalHotkeys& hotkeys) {
    if (!holdsDataFolder_) {
        return true;
    }
    if (closing_) {
        return false;
    }
    // The saves come first: when one fails, the learner may call the close
    // off, and everything goes on as before.
    closing_ = true;
    const bool mayClose = SaveBeforeClose();
    closing_ = false;
    if (!mayClose) {
        return false;
    }
    KeepPlace();
    holdsDataFolder_ = false;
    UnregisterHotkeys(hotkeys);
    // A conversion that is going ends with the program: its program, and its
    // temporary file, go.
    CancelConversion();
    return true;
}

void Player::OpenHomePages() {
    const std::string settingsPath = DisplaySettingsPath(dataDir_);
    for (const HomePage& page : kHomePages) {
        const std::string address = ReadProfileString(settingsPath, kHomeSection, page.key, "");
        if (host_.OpenWebAddress(address)) {
            continue;
        }
        if (!address.empty()) {
            host_.ShowBalloonTip(
                "不是网址，未打开：" + std::string(Utf8Prefix(address, kShownValueChars)),
                Control::HomePageButton, 20, 30);
        }
        host_.OpenCarriedPage(page.carriedPage, dataDir_ + "/temp");
    }
}

}  // namespace vorlan
