// Fakes of the Player's outside services that record what they were asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/stage/PlayerServices.h"
#include "core/study/ReviewList.h"

namespace vorlan::test {

class FakeHost : public PlayerHost {
  public:
    struct ShownTip {
        std::string text;
        Tip tip;
    };
    std::vector<ShownTip> tips;
    // The delays of the steps left for later, each run at once: a test
    // drives one operation at a time, so nothing can come between.
    std::vector<int> laterDelays;
    std::vector<std::string> openedFolders;
    LocalDateTime now{2019, 3, 15, 9, 5};
    std::vector<std::string> questions;
    std::vector<std::string> questionTitles;
    std::vector<QuestionIcon> questionIcons;
    bool answer = true;                // the learner's answer to every question
    std::function<void()> onQuestion;  // called while a question waits for its answer
    int dismissedQuestions = 0;        // questions ended by DismissQuestion
    struct FontRequest {
        DisplayTarget target;
        FontSpec current;
    };
    std::vector<FontRequest> fontRequests;
    std::optional<FontSpec> chosenFont;  // the font dialog's answer; nothing cancels
    struct ColourOffer {
        DisplayTarget target;
        std::uint32_t current;
    };
    std::vector<ColourOffer> colourOffers;
    std::vector<std::string> preparedFolders;
    std::function<void()> onPrepareDataFolder;  // called as the folders are made
    std::vector<std::string> startUpNotes;
    std::vector<std::string> webAddresses;  // opened: those starting "http://" or "https://"
    struct CarriedPage {
        std::string name;
        std::string folder;
    };
    std::vector<CarriedPage> carriedPages;
    struct PauseSearch {
        std::uint64_t search;
        std::string path;
    };
    std::vector<PauseSearch> pauseSearches;
    bool canSearch = true;  // whether SearchPauseLines starts a search
    // The card file dialog's answer (nothing: called off), and what each
    // dialog offered.
    std::optional<std::string> chosenCardFile;
    std::vector<std::string> suggestedCardFiles;
    struct CardExport {
        std::uint64_t job;
        CardFile form;
        std::size_t entries;
        std::string path;
    };
    std::vector<CardExport> cardExports;  // started, in order

    void ShowTip(Tip tip, std::string_view text) override {
        tips.push_back({std::string(text), tip});
    }
    void RunLater(int delayMs, std::function<void()> then) override {
        laterDelays.push_back(delayMs);
        then();
    }
    void OpenFolder(const std::string& path) override { openedFolders.push_back(path); }
    LocalDateTime Now() override { return now; }
    bool AskYesNo(std::string_view text, std::string_view title = {},
                  QuestionIcon icon = QuestionIcon::Question) override {
        questions.emplace_back(text);
        questionTitles.emplace_back(title);
        questionIcons.push_back(icon);
        if (onQuestion) {
            onQuestion();
        }
        return answer;
    }
    void DismissQuestion() override { ++dismissedQuestions; }
    std::optional<FontSpec> ChooseFont(DisplayTarget target, const FontSpec& current) override {
        fontRequests.push_back({target, current});
        return chosenFont;
    }
    void OfferColour(DisplayTarget target, std::uint32_t current) override {
        colourOffers.push_back({target, current});
    }
    void PrepareDataFolder(const std::string& dataDir) override {
        preparedFolders.push_back(dataDir);
        if (onPrepareDataFolder) {
            onPrepareDataFolder();
        }
    }
    void ShowStartUpNotes(std::string_view notes) override { startUpNotes.emplace_back(notes); }
    bool OpenWebAddress(std::string_view address) override {
        if (!address.starts_with("http://") && !address.starts_with("https://")) {
            return false;
        }
        webAddresses.emplace_back(address);
        return true;
    }
    void OpenCarriedPage(std::string_view name, const std::string& folder) override {
        carriedPages.push_back({std::string(name), folder});
    }
    bool SearchPauseLines(std::uint64_t search, const std::string& path) override {
        pauseSearches.push_back({search, path});
        return canSearch;
    }
    std::optional<std::string> ChooseCardFile(CardFile /*form*/,
                                              const std::string& suggested) override {
        suggestedCardFiles.push_back(suggested);
        return chosenCardFile;
    }
    bool StartCardExport(std::uint64_t job, CardFile form, const std::vector<ReviewEntry>& entries,
                         const std::string& path, const LocalDateTime& /*today*/) override {
        cardExports.push_back({job, form, entries.size(), path});
        return true;
    }
};

class FakeLyrics : public LyricsDisplay {
  public:
    struct Font {
        std::string family;
        int sizePx;
        bool bold;
        bool italic;
        bool underline;
    };
    std::vector<std::string> lines;
    std::vector<std::string> seconds;  // the second language of each line
    std::vector<int> percents;
    std::vector<std::optional<std::size_t>> filled;
    std::vector<Font> fonts;
    // Changed by Show and Hide alone, so opening the window does not make a hidden display
    // visible.
    bool visible = true;
    std::vector<int> openedHeights;
    std::function<void()> onOpen;  // called as the window is made

    void SetLines(const LyricsLines& shown) override {
        lines.emplace_back(shown.first);
        seconds.emplace_back(shown.second);
        percents.push_back(shown.percent);
        filled.push_back(shown.filledBytes);
    }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                   bool underline) override {
        fonts.push_back({family, sizePx, bold, italic, underline});
    }
    void Open(int height) override {
        openedHeights.push_back(height);
        if (onOpen) {
            onOpen();
        }
    }
};

// Hands out identifiers 1, 2, ... except for the keys listed as held by
// another program, which get 0.
class FakeHotkeys : public GlobalHotkeys {
  public:
    std::vector<int> heldElsewhere;
    // Set: this desktop gives no key, for that reason.
    std::string unavailable;
    std::vector<int> registered;            // virtual keys, in order
    std::vector<HotkeyModifier> modifiers;  // with each of them
    std::vector<int> released;              // identifiers, in order

    int Register(int virtualKey, HotkeyModifier modifier) override {
        if (!unavailable.empty()) {
            return 0;
        }
        for (int key : heldElsewhere) {
            if (key == virtualKey) {
                return 0;
            }
        }
        registered.push_back(virtualKey);
        modifiers.push_back(modifier);
        return static_cast<int>(registered.size());
    }
    void Unregister(int id) override { released.push_back(id); }
    std::string Unavailable() const override { return unavailable; }
};

}  // namespace vorlan::test
