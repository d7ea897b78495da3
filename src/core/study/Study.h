// The learner's study tools: the four study keys taken from the desktop as
// the hotkey choice says, and the notebook that ← fills and 保存 writes to a
// dated file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/lesson/Lesson.h"
#include "core/stage/PlayerStage.h"
#include "core/study/ReviewList.h"
#include "core/study/StudyKeys.h"

namespace vorlan {

// What a close from outside keeps of a notebook it could not save: the
// notebook's dated name with kUnsavedNotesPrefix in the notebook folder, or,
// when that folder cannot take it, with kUnsavedNotesInDataFolder in the data
// folder itself.
inline constexpr std::string_view kUnsavedNotesPrefix = "未保存-";
inline constexpr std::string_view kUnsavedNotesInDataFolder = "记错本-未保存-";

// What the learner is told when the review list has no line to review or
// export.
inline constexpr std::string_view kEmptyReviewListTip =
    "复习列表是空的。\r\n\r\n按←键记下的句子会加入复习列表。";

class Study {
  public:
    explicit Study(PlayerStage& stage);

    // Takes the four study keys as the hotkey choice says (the bare arrows,
    // or Ctrl and the arrows, from every program; none for the window's own
    // keys or none at all), each key released first. Returns what the
    // learner must be told when keys could not be taken (the keys another
    // program holds, or why this desktop gives none) and how to change the
    // choice; empty when every key wanted was taken.
    std::string RegisterHotkeys(GlobalHotkeys& hotkeys);
    void UnregisterHotkeys(GlobalHotkeys& hotkeys);
    // The hotkey menu's item: the keys held released and those of `choice`
    // taken; a tip at the notebook says what could not be taken.
    void ChooseHotkeys(HotkeyChoice choice, GlobalHotkeys& hotkeys);
    int HotkeyId(int virtualKey) const;
    // What the press of the hotkey `id` asks for; nothing for a key not held.
    std::optional<StudyAction> ActionOf(int id) const;

    // Records the line marked (nothing without one): the notebook gets its
    // entry (NotebookEntry) on a line of its own, and the review list the
    // line, first; a tip says why when the list cannot be written.
    void RecordLine(const std::optional<LessonLine>& line);
    // The review list kept in the data folder, read from its file at the
    // first use.
    ReviewList& Reviews();
    // "导出到Anki", "导出为CSV": the learner chooses the file, and the cards
    // of the review list are written there away from the window's thread
    // (PlayerHost::StartCardExport); a tip says that it runs, and then how
    // it went (TakeCardExport). One export at a time.
    void ExportCards(CardFile form);
    void TakeCardExport(std::uint64_t job, bool written, const std::string& error);
    void SetNotebookText(const std::string& text);
    // The save button: writes the notebook to a new dated file, opens the
    // notebook folder and empties the box; when it cannot be written, the box
    // keeps its text and a tip says why.
    void SaveNotebook();
    // Writes a non-empty notebook to a new dated file as the program closes;
    // the box keeps its text. A text that an earlier close already wrote is
    // not written again (that close was called off). False, with the reason
    // in `error`, when the file could not be written.
    bool SaveNotebookAtClose(std::string* error = nullptr);
    // A close from outside whose notebook save failed: the text goes to a
    // recovery file, in the notebook folder or else the data folder,
    // whatever it can of it.
    void KeepUnsavedNotes();

  private:
    PlayerStage& stage_;
    int leftHotkey_ = 0;
    int rightHotkey_ = 0;
    int upHotkey_ = 0;
    int downHotkey_ = 0;
    // The notebook text written by the last close, which the learner may
    // have called off; empty when none was written.
    std::string notebookWrittenAtClose_;
    ReviewList reviews_;
    bool reviewsLoaded_ = false;
    std::uint64_t cardExports_ = 0;  // exports started, the last one's job
    bool exporting_ = false;
    std::string cardFile_;  // the file the export under way writes
    std::size_t cardCount_ = 0;
};

}  // namespace vorlan
