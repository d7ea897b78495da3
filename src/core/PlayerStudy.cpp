#include "core/Player.h"

#include "core/study/Notebook.h"

namespace vorlan {

std::string Player::RegisterHotkeys(GlobalHotkeys& hotkeys) {
    struct Key {
        int virtualKey;
        int Player::*id;
        const char* symbol;
    };
    const Key keys[] = {{kLeftKey, &Player::leftHotkey_, "←"},
                        {kRightKey, &Player::rightHotkey_, "→"},
                        {kUpKey, &Player::upHotkey_, "↑"},
                        {kDownKey, &Player::downHotkey_, "↓"}};
    std::string refused;
    for (const Key& key : keys) {
        int& id = this->*key.id;
        if (id != 0) {
            hotkeys.Unregister(id);
        }
        id = hotkeys.Register(key.virtualKey);
        if (id == 0) {
            refused += refused.empty() ? "" : "、";
            refused += key.symbol;
        }
    }
    return refused.empty() ? std::string() : "以下热键被其他程序占用，无法使用：" + refused;
}

void Player::UnregisterHotkeys(GlobalHotkeys& hotkeys) {
    for (int* id : {&leftHotkey_, &rightHotkey_, &upHotkey_, &downHotkey_}) {
        if (*id != 0) {
            hotkeys.Unregister(*id);
        }
        *id = 0;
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
    if (id == leftHotkey_) {
        const bool lastLineOfLastEntry = state_.playMode == PlayMode::InOrder &&
                                         playlist_.SelectedRow() + 1 == playlist_.Count() &&
                                         table_.CurrentRow() + 1 == table_.RowCount();
        if (lastLineOfLastEntry) {
            RecordCurrentLine();
        } else if (state_.resumeEnabled) {
            ResumePlayback();
        } else {
            if (state_.notebookText.empty()) {
                host_.ShowBalloonTip("现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！",
                                     Control::NotebookBox, 22, 30);
            }
            PausePlayback();
            RecordCurrentLine();
        }
    } else if (id == rightHotkey_) {
        RepeatCurrentLine();
    } else if (id == upHotkey_) {
        PreviousTrack();
    } else if (id == downHotkey_) {
        NextTrack();
    }
}

void Player::RecordCurrentLine() {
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
    if (WriteNotebookFile(NotebookFolder(), host_.Now(), state_.notebookText, &error).empty()) {
        // The text stays in the box, so that nothing recorded is lost.
        host_.ShowBalloonTip("保存失败：" + error, Control::NotebookBox, 32, 110);
        return;
    }
    host_.OpenFolder(NotebookFolder());
    state_.notebookText.clear();
    Changed(kNotebookChanged);
}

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
    KeepUnsaved(!playlistSaved, !notebookSaved);
    return true;
}

}  // namespace vorlan
