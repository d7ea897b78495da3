/*
 * Takes the study keys as global hotkeys, turns a press into a playback or notebook action, and
 * writes the notebook text to a file. RegisterHotkeys leaves one id per arrow key in the player;
 * OnHotkey finds the key that holds the pressed id and passes its action to RunStudyAction.
 * Recorded lines gather in state_.notebookText, which SaveNotebook writes and empties, while the
 * save at close leaves it in place.
 */
#include "core/Player.h"

#include "core/study/Notebook.h"

namespace vorlan {

namespace {

// Where the learner changes how the keys are taken, for every tip that says
// why keys do nothing.
constexpr std::string_view kHotkeyChoiceHint =
    "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。";

}  // namespace

std::string Player::RegisterHotkeys(GlobalHotkeys& hotkeys) {
    // Must stand in the order of kStudyKeys, as ids[i] receives the id of kStudyKeys[i]; otherwise
    // HotkeyId would give one key the action of another.
    int* const ids[] = {&leftHotkey_, &rightHotkey_, &upHotkey_, &downHotkey_};
    const HotkeyChoice choice = state_.hotkeyChoice;
    const HotkeyModifier modifier =
        choice == HotkeyChoice::ControlArrows ? HotkeyModifier::Control : HotkeyModifier::None;
    std::string refused;
    for (std::size_t i = 0; i < std::size(kStudyKeys); ++i) {
        int& id = *ids[i];
        // An id still held is given back first, so this can run again after a change of choice; a
        // choice that is not global then leaves the id at 0.
        if (id != 0) {
            hotkeys.Unregister(id);
            id = 0;
        }
        if (!IsGlobal(choice)) {
            continue;
        }
        id = hotkeys.Register(kStudyKeys[i].virtualKey, modifier);
        if (id == 0) {
            refused += refused.empty() ? "" : "、";
            refused += modifier == HotkeyModifier::Control ? "Ctrl+" : "";
            refused += kStudyKeys[i].symbol;
        }
    }
    if (refused.empty()) {
        return {};
    }
    // A general reason from hotkeys replaces the list of refused keys; the hint follows either
    // one.
    std::string reason = hotkeys.Unavailable();
    if (reason.empty()) {
        reason = "以下热键被其他程序占用，无法使用：" + refused;
    }
    return reason + "\r\n" + std::string(kHotkeyChoiceHint);
}

void Player::UnregisterHotkeys(GlobalHotkeys& hotkeys) {
    for (int* id : {&leftHotkey_, &rightHotkey_, &upHotkey_, &downHotkey_}) {
        if (*id != 0) {
            hotkeys.Unregister(*id);
        }
        *id = 0;
    }
}

// The choice is set first because RegisterHotkeys reads it from state_, and it stays in force even
// when keys are refused.
void Player::ChooseHotkeys(HotkeyChoice choice, GlobalHotkeys& hotkeys) {
    state_.hotkeyChoice = choice;
    Changed(kControlsChanged);
    KeepChoices();
    const std::string refused = RegisterHotkeys(hotkeys);
    if (!refused.empty()) {
        host_.ShowBalloonTip(refused, Control::NotebookBox, 22, 30);
    }
}

int Player::HotkeyId(int virtualKey) const {
    switch (virtualKey) {
        case kLeftKey:
            return leftHotkey_;
        case kRightKey:
            return rightHotkey_;
        case kUpKey:
            return upHotkey_;
        case kDownKey:
            return downHotkey_;
        default:
            return 0;
    }
}

void Player::OnHotkey(int id) {
    // A key that could not be taken holds 0, which no press may match.
    if (id == 0) {
        return;
    }
    for (const StudyKey& key : kStudyKeys) {
        if (id == HotkeyId(key.virtualKey)) {
            RunStudyAction(key.action);
            return;
        }
    }
}

void Player::RunStudyAction(StudyAction action) {
    switch (action) {
        case StudyAction::Record: {
            // Rows count from 0: with 3 entries and 10 lines, this holds at entry row 2 and line
            // row 9. The line is then recorded without pausing or resuming, whatever resumeEnabled
            // says.
            const bool lastLineOfLastEntry = state_.playMode == PlayMode::InOrder &&
                                             playlist_.SelectedRow() + 1 == playlist_.Count() &&
                                             table_.CurrentRow() + 1 == table_.RowCount();
            if (lastLineOfLastEntry) {
                RecordCurrentLine();
            } else if (state_.resumeEnabled) {
                // A press that resumes records nothing.
                ResumePlayback();
            } else {
                if (state_.notebookText.empty()) {
                    host_.ShowBalloonTip("现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！",
                                         Control::NotebookBox, 22, 30);
                }
                PausePlayback();
                RecordCurrentLine();
            }
            break;
        }
        case StudyAction::Repeat:
            RepeatCurrentLine();
            break;
        case StudyAction::Previous:
            PreviousTrack();
            break;
        case StudyAction::Next:
            NextTrack();
            break;
        case StudyAction::PlayPause:
            TogglePlayback();
            break;
    }
}

void Player::RecordCurrentLine() {
    // Lines are joined with no separator, and a line recorded twice appears twice.
    state_.notebookText += table_.Cell(table_.CurrentRow(), 3);
    Changed(kNotebookChanged);
}

void Player::SetNotebookText(const std::string& text) {
    state_.notebookText = text;
}

void Player::SaveNotebook() {
    host_.ShowBalloonTip("按键盘←键即录入记错本！\r\n\r\n保存此框记错本里的内容。",
                         Control::NotebookBox, 32, 110);
    if (state_.notebookText.empty()) {
        return;
    }
    std::string error;
    // An empty result means the write failed, with the reason in error.
    if (WriteNotebookFile(NotebookFolder(), host_.Now(), state_.notebookText, &error).empty()) {
        // The text stays in the box, so that nothing recorded is lost.
        host_.ShowBalloonTip("保存失败：" + error, Control::NotebookBox, 32, 110);
        return;
    }
    host_.OpenFolder(NotebookFolder());
    state_.notebookText.clear();
    Changed(kNotebookChanged);
}

// Remembers the text it wrote instead of clearing it. If the playlist save fails and the learner
// calls the close off, the next close writes no second file for the same text; a changed text is
// written again in full.
bool Player::SaveNotebookAtClose(std::string* error) {
    if (state_.notebookText.empty() || state_.notebookText == notebookWrittenAtClose_) {
        return true;
    }
    if (WriteNotebookFile(NotebookFolder(), host_.Now(), state_.notebookText, error).empty()) {
        return false;
    }
    notebookWrittenAtClose_ = state_.notebookText;
    return true;
}

bool Player::SaveBeforeClose() {
    std::string playlistError;
    std::string notebookError;
    // Both saves run before either result is checked, so one question can name both failures.
    const bool playlistSaved = SavePlaylist(&playlistError);
    const bool notebookSaved = SaveNotebookAtClose(&notebookError);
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
        const bool closeAnyway = host_.AskYesNo(question + "仍然退出吗？");
        // A close from outside may have ended the question meanwhile.
        if (!closingFromOutside_) {
            return closeAnyway;
        }
    }
    // Reached only when the close comes from outside, before or during the question: no answer is
    // waited for, and what failed to save is handed to KeepUnsaved.
    KeepUnsaved(!playlistSaved, !notebookSaved);
    return true;
}

}  // namespace vorlan
