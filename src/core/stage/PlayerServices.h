// The small interfaces through which the Player reaches the outside: the
// window's own services, the desktop lyrics display and the global hotkeys.
// The Qt window, the tests and the simulator each provide their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/DisplaySettings.h"
#include "core/stage/Tips.h"
#include "core/study/StudyKeys.h"

namespace vorlan {

struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
};

struct ReviewEntry;

// The files the review list's cards are written as: an Anki package
// (".apkg"), or a CSV file with the clips in a folder beside it (".csv").
enum class CardFile { AnkiPackage, Csv };

// The icon of a question's box.
enum class QuestionIcon { Question, Information };

class PlayerHost {
  public:
    virtual ~PlayerHost() = default;
    // Shows the balloon tip `tip` (no icon, no title) with `text`, where the
    // window places that tip.
    virtual void ShowTip(Tip tip, std::string_view text) = 0;
    // Runs `then` on the window's thread once `delayMs` have passed, after
    // the operation that asked for it has returned, so that the window shows
    // what that operation changed first. A host without a window runs it at
    // once: nothing else can come between there.
    virtual void RunLater(int delayMs, std::function<void()> then) = 0;
    // Opens a folder in the desktop's file manager.
    virtual void OpenFolder(const std::string& path) = 0;
    virtual LocalDateTime Now() = 0;
    // Puts a question (UTF-8, "\r\n" line breaks) to the learner and waits
    // for the answer: true for yes. The box has `title` (empty: the
    // window's) and `icon`. A host with nobody to ask (the command line, the
    // simulator) answers yes, so that it never waits.
    virtual bool AskYesNo(std::string_view /*text*/, std::string_view /*title*/ = {},
                          QuestionIcon /*icon*/ = QuestionIcon::Question) {
        return true;
    }
    // Ends the question that AskYesNo is waiting on, if any, as a No: the
    // program is being closed from outside, and nothing may wait for an
    // answer.
    virtual void DismissQuestion() {}
    // Opens the font dialog of `target`'s menu loaded with `current` and
    // waits for the learner: the font confirmed (name, size in points and
    // the four styles), nothing when the dialog was cancelled. A host with
    // nobody to ask answers as a cancel.
    virtual std::optional<FontSpec> ChooseFont(DisplayTarget /*target*/,
                                               const FontSpec& /*current*/) {
        return std::nullopt;
    }
    // Offers the colour picker of `target`, showing `current` (0x00BBGGRR),
    // and gives it the focus; it does not wait. The colour the learner then
    // picks arrives at Player::ApplyColour. A host with nobody to ask offers
    // nothing.
    virtual void OfferColour(DisplayTarget /*target*/, std::uint32_t /*current*/) {}

    // What start-up and the home-page button need of the program's
    // surroundings. The hosts without a window (the command line, the
    // simulator) never start the program up; for them these do nothing.
    // Makes the working folders the program keeps in `dataDir` where they
    // are missing; a folder that cannot be made is left missing, unreported.
    virtual void PrepareDataFolder(const std::string& /*dataDir*/) {}
    // Shows, in one tip, what start-up found that the learner must know
    // (UTF-8, "\r\n" line breaks), once the window stands on the screen.
    virtual void ShowStartUpNotes(std::string_view /*notes*/) {}
    // Opens `address` in the desktop's browser when it is a web address:
    // http or https, with a host. Any other text (a local file, a script
    // address, a text the opener would take for an option, an empty one)
    // opens nothing and gives false.
    virtual bool OpenWebAddress(std::string_view /*address*/) { return false; }
    // Writes the page named `name` that the program carries into `folder`
    // and opens it in the desktop's browser.
    virtual void OpenCarriedPage(std::string_view /*name*/, const std::string& /*folder*/) {}
    // Starts finding the lines of the audio file at `path` from the pauses
    // of its sound, away from the window's thread, and calls off a search
    // started before; true when it started. When it is done, the lines go to
    // Player::TakePauseLines with the same `search`, on the window's thread.
    // A host that cannot search (the command line, the simulator) answers
    // false, and the track plays without lines.
    virtual bool SearchPauseLines(std::uint64_t /*search*/, const std::string& /*path*/) {
        return false;
    }
    // Asks the learner where to write the cards as `form`, offering the file
    // name `suggested`, and waits: the path chosen, nothing when the learner
    // called it off. A host with nobody to ask answers as a call-off.
    virtual std::optional<std::string> ChooseCardFile(CardFile /*form*/,
                                                      const std::string& /*suggested*/) {
        return std::nullopt;
    }
    // Starts writing the cards of `entries` as `form` at `path` (the deck
    // named after `today`) away from the window's thread, since every
    // lesson is decoded; true when it started. When it is done, how it went
    // goes to Player::TakeCardExport with the same `job`, on the window's
    // thread. A host that cannot (the simulator) answers false.
    virtual bool StartCardExport(std::uint64_t /*job*/, CardFile /*form*/,
                                 const std::vector<ReviewEntry>& /*entries*/,
                                 const std::string& /*path*/, const LocalDateTime& /*today*/) {
        return false;
    }
};

// What the lyrics window shows of the current line (UTF-8): the first
// language large, the second below it at about 60 % of that size, each made
// smaller on its own until it fits.
struct LyricsLines {
    std::string_view first;
    std::string_view second;  // none when empty
    // The left share of the first line in the highlight colours.
    int percent = 0;
    // A word-timed line: its first `filledBytes` bytes (the words reached)
    // are in the highlight colours, in place of `percent`.
    std::optional<std::size_t> filledBytes;
};

class LyricsDisplay {
  public:
    virtual ~LyricsDisplay() = default;
    virtual void SetLines(const LyricsLines& lines) = 0;
    // A line of one language, with the left `percent` in the highlight
    // colours.
    void SetLine(std::string_view line, int percent) { SetLines({line, {}, percent, {}}); }
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Replaces the font (family, size in pixels, style) and redraws.
    virtual void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                           bool underline) = 0;
    // Makes the window, once: `height` pixels high, as wide as the desktop's
    // work area and standing on its bottom edge; the learner can drag it but
    // not close it. It is shown from here on, with no line yet. A display
    // without a window of its own has nothing to make.
    virtual void Open(int /*height*/) {}
};

// The modifier held with a global key.
enum class HotkeyModifier { None, Control };

class GlobalHotkeys {
  public:
    virtual ~GlobalHotkeys() = default;
    // Takes `virtualKey` (one of the arrow keys of core/study/StudyKeys.h)
    // system-wide with `modifier` and nothing else held; returns its
    // identifier, or 0 when the key cannot be taken. Presses arrive at
    // Player::OnHotkey with that identifier.
    virtual int Register(int virtualKey, HotkeyModifier modifier) = 0;
    // Releases an identifier from Register; 0 is ignored.
    virtual void Unregister(int id) = 0;
    // Why no key at all can be taken on this desktop, for the learner, with
    // what to do instead; empty where keys can be taken, so that a key
    // refused was held by another program.
    virtual std::string Unavailable() const { return {}; }
};

}  // namespace vorlan
