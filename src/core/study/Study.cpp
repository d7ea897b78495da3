/*
 * Turns the learner's hotkey choice into registered keys, and records, saves and exports the lines
 * the learner marks. A marked line goes into the notebook text in the shared stage state and then
 * into the review list, which is read from its file on first use. Exports finish later:
 * ExportCards starts a numbered job, and TakeCardExport accepts the result only for that number.
 * Saves made at a close remember the text they wrote, so that a repeated close does not write it
 * twice.
 */
#include "core/study/Study.h"

#include "core/study/Notebook.h"

namespace vorlan {

namespace {

// Where the learner changes how the keys are taken, for every tip that says
// why keys do nothing.
constexpr std::string_view kHotkeyChoiceHint =
    "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。";

}  // namespace

Study::Study(PlayerStage& stage)
    : stage_(stage), reviews_(stage.dataDir + "/" + std::string(kReviewListFileName)) {}

std::string Study::RegisterHotkeys(GlobalHotkeys& hotkeys) {
    // The order must match kStudyKeys (left, right, up, down), because index i pairs a key with
    // its id. If either order changed alone, HotkeyId would give one arrow's id for another and
    // ActionOf would run the wrong action.
    int* const ids[] = {&leftHotkey_, &rightHotkey_, &upHotkey_, &downHotkey_};
    const HotkeyChoice choice = stage_.state.hotkeyChoice;
    const HotkeyModifier modifier =
        choice == HotkeyChoice::ControlArrows ? HotkeyModifier::Control : HotkeyModifier::None;
    std::string refused;
    for (std::size_t i = 0; i < std::size(kStudyKeys); ++i) {
        int& id = *ids[i];
        // The old id is released before the choice is looked at, so a change to WindowOnly or Off
        // leaves all four ids at 0.
        if (id != 0) {
            hotkeys.Unregister(id);
            id = 0;
        }
        if (!IsGlobal(choice)) {
            continue;
        }
        id = hotkeys.Register(kStudyKeys[i].virtualKey, modifier);
        // The 0 stays in the field and marks the key as not held. With Ctrl chosen and the left
        // and up keys refused, the list reads "Ctrl+←、Ctrl+↑".
        if (id == 0) {
            refused += refused.empty() ? "" : "、";
            refused += modifier == HotkeyModifier::Control ? "Ctrl+" : "";
            refused += kStudyKeys[i].symbol;
        }
    }
    if (refused.empty()) {
        return {};
    }
    // A reason that holds for the whole desktop takes the place of the list of refused keys; the
    // list is shown only when there is no such reason.
    std::string reason = hotkeys.Unavailable();
    if (reason.empty()) {
        reason = "以下热键被其他程序占用，无法使用：" + refused;
    }
    return reason + "\r\n" + std::string(kHotkeyChoiceHint);
}

void Study::UnregisterHotkeys(GlobalHotkeys& hotkeys) {
    for (int* id : {&leftHotkey_, &rightHotkey_, &upHotkey_, &downHotkey_}) {
        // Ids of 0 are skipped and the others set to 0 afterwards, so a second call, or a later
        // RegisterHotkeys, does not release a key twice.
        if (*id != 0) {
            hotkeys.Unregister(*id);
        }
        *id = 0;
    }
}

void Study::ChooseHotkeys(HotkeyChoice choice, GlobalHotkeys& hotkeys) {
    // Stored before RegisterHotkeys runs, because that method reads the choice from the state and
    // would otherwise take the keys of the old one.
    stage_.state.hotkeyChoice = choice;
    stage_.Changed(kControlsChanged);
    const std::string refused = RegisterHotkeys(hotkeys);
    if (!refused.empty()) {
        stage_.host.ShowTip(Tip::StudyKeys, refused);
    }
}

int Study::HotkeyId(int virtualKey) const {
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

std::optional<StudyAction> Study::ActionOf(int id) const {
    // A key that could not be taken holds 0, which no press may match.
    if (id == 0) {
        return std::nullopt;
    }
    for (const StudyKey& key : kStudyKeys) {
        if (id == HotkeyId(key.virtualKey)) {
            return key.action;
        }
    }
    return std::nullopt;
}

void Study::RecordLine(const std::optional<LessonLine>& line) {
    if (!line) {
        return;
    }
    std::string& notes = stage_.state.notebookText;
    // A break is added only when the text does not already end with one, so an empty notebook gets
    // no blank first line.
    if (!notes.empty() && notes.back() != '\n' && notes.back() != '\r') {
        notes += "\r\n";
    }
    notes += NotebookEntry(line->text, line->lessonPath, line->startMs);
    stage_.Changed(kNotebookChanged);
    if (line->lessonPath.empty()) {
        return;  // no file to come back to
    }
    std::string error;
    // The notebook already has the line at this point, so a failure here costs only the review
    // entry.
    if (!Reviews().Add(
            {line->lessonPath, line->startMs, line->endMs, line->text, stage_.host.Now(), 0},
            &error)) {
        stage_.host.ShowTip(Tip::Review, "复习列表保存失败：" + error);
    }
}

ReviewList& Study::Reviews() {
    if (!reviewsLoaded_) {
        // Set before the load, so a file that cannot be read is reported once and not tried again
        // at each use.
        reviewsLoaded_ = true;
        std::string error;
        if (!reviews_.Load(&error)) {
            stage_.host.ShowTip(Tip::Review, "无法读取复习列表：" + error);
        }
    }
    return reviews_;
}

void Study::ExportCards(CardFile form) {
    if (exporting_) {
        stage_.host.ShowTip(Tip::Review, "正在导出，请稍候。");
        return;
    }
    const std::vector<ReviewEntry>& entries = Reviews().Entries();
    if (entries.empty()) {
        stage_.host.ShowTip(Tip::Review, kEmptyReviewListTip);
        return;
    }
    const std::string_view extension = form == CardFile::AnkiPackage ? ".apkg" : ".csv";
    const LocalDateTime today = stage_.host.Now();
    // On 15 March 2019 a CSV export is offered as "Vorlan复习2019年3月15日.csv".
    const std::string suggested = "Vorlan复习" + std::to_string(today.year) + "年" +
                                  std::to_string(today.month) + "月" + std::to_string(today.day) +
                                  "日" + std::string(extension);
    std::optional<std::string> path = stage_.host.ChooseCardFile(form, suggested);
    if (!path || path->empty()) {
        return;
    }
    // The kind of file is in its name, which Anki and the other programs go by.
    if (!path->ends_with(extension)) {
        *path += extension;
    }
    // The job number goes up even when the start fails, so no two attempts share one. The export
    // counts as running only after a successful start; otherwise a failed one would block those
    // after it.
    if (!stage_.host.StartCardExport(++cardExports_, form, entries, *path, today)) {
        stage_.host.ShowTip(Tip::Review, "导出失败：无法开始导出");
        return;
    }
    exporting_ = true;
    // The path and the count are kept because TakeCardExport is given only the job and its
    // outcome, and the review list may have grown by then.
    cardFile_ = std::move(*path);
    cardCount_ = entries.size();
    stage_.host.ShowTip(Tip::Review, "正在导出" + std::to_string(cardCount_) + "条句子……");
}

void Study::TakeCardExport(std::uint64_t job, bool written, const std::string& error) {
    if (!exporting_ || job != cardExports_) {
        return;
    }
    exporting_ = false;
    stage_.host.ShowTip(
        Tip::Review, written ? "已导出" + std::to_string(cardCount_) + "条句子到：\r\n" + cardFile_
                             : "导出失败：" + error);
}

void Study::SetNotebookText(const std::string& text) {
    // Unlike RecordLine and SaveNotebook, this does not report kNotebookChanged.
    stage_.state.notebookText = text;
}

void Study::SaveNotebook() {
    stage_.host.ShowTip(Tip::NotebookSave,
                        "按键盘←键即录入记错本！\r\n\r\n保存此框记错本里的内容。");
    if (stage_.state.notebookText.empty()) {
        return;
    }
    std::string error;
    if (WriteNotebookFile(stage_.NotebookFolder(), stage_.host.Now(), stage_.state.notebookText,
                          &error)
            .empty()) {
        // The text stays in the box, so that nothing recorded is lost.
        stage_.host.ShowTip(Tip::NotebookSave, "保存失败：" + error);
        return;
    }
    stage_.host.OpenFolder(stage_.NotebookFolder());
    stage_.state.notebookText.clear();
    stage_.Changed(kNotebookChanged);
}

bool Study::SaveNotebookAtClose(std::string* error) {
    // The whole text is compared, so a single edit after a called-off close is enough to have it
    // written again, to a new file.
    if (stage_.state.notebookText.empty() || stage_.state.notebookText == notebookWrittenAtClose_) {
        return true;
    }
    if (WriteNotebookFile(stage_.NotebookFolder(), stage_.host.Now(), stage_.state.notebookText,
                          error)
            .empty()) {
        return false;
    }
    notebookWrittenAtClose_ = stage_.state.notebookText;
    return true;
}

void Study::KeepUnsavedNotes() {
    // The notebook folder first, beside the learner's other notes; the data
    // folder itself when that folder is what failed.
    const LocalDateTime now = stage_.host.Now();
    const std::string& text = stage_.state.notebookText;
    // The data folder is tried only when the first write returns no path. If both fail,
    // notebookWrittenAtClose_ stays as it was, and a later SaveNotebookAtClose still tries to
    // write the text.
    const bool kept =
        !WriteNotebookFile(stage_.NotebookFolder(), now, text, nullptr, kUnsavedNotesPrefix)
             .empty() ||
        !WriteNotebookFile(stage_.dataDir, now, text, nullptr, kUnsavedNotesInDataFolder).empty();
    // A later close (the session's end after its save) keeps them once.
    if (kept) {
        notebookWrittenAtClose_ = text;
    }
}

}  // namespace vorlan
