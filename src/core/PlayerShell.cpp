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
    // Something that is no readable file where the settings file belongs is
    // never replaced, so no choice can be kept: said once, here.
    const std::string settingsNote = settings_.Problem().empty()
                                         ? std::string()
                                         : "无法保存设置：" + settings_.Path() + "（" +
                                               settings_.Problem() +
                                               "），所选的字体、颜色和播放设置都不会保留。";
    std::string notes = std::move(refusedHotkeys_);
    refusedHotkeys_.clear();
    for (const std::string& note : {folderNotes, settingsNote}) {
        if (!notes.empty() && !note.empty()) {
            notes += "\r\n";
        }
        notes += note;
    }
    if (!notes.empty()) {
        host_.ShowStartUpNotes(notes);
    }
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
    for (const HomePage& page : kHomePages) {
        const std::string address = settings_.Get(kHomeSection, page.key, "");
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
