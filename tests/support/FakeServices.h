// Fakes of the Player's outside services that record what they were asked.
#pragma once

#include <string>
#include <vector>

#include "core/engine/PlayerServices.h"

namespace vorlan::test {

class FakeHost : public PlayerHost {
  public:
    struct Tip {
        std::string text;
        Control control;
        int dx;
        int dy;
    };
    std::vector<Tip> tips;
    std::vector<int> pumpDelays;
    std::vector<std::string> openedFolders;
    int processEventsCalls = 0;
    LocalDateTime now{2019, 3, 15, 9, 5};
    std::vector<std::string> questions;
    std::vector<std::string> questionTitles;
    std::vector<QuestionIcon> questionIcons;
    bool answer = true;  // the learner's answer to every question

    void ShowBalloonTip(std::string_view text, Control control, int dx, int dy) override {
        tips.push_back({std::string(text), control, dx, dy});
    }
    void PumpDelay(int ms) override { pumpDelays.push_back(ms); }
    void ProcessEvents() override { ++processEventsCalls; }
    void OpenFolder(const std::string& path) override { openedFolders.push_back(path); }
    LocalDateTime Now() override { return now; }
    bool AskYesNo(std::string_view text, std::string_view title = {},
                  QuestionIcon icon = QuestionIcon::Question) override {
        questions.emplace_back(text);
        questionTitles.emplace_back(title);
        questionIcons.push_back(icon);
        return answer;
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
    std::vector<int> percents;
    std::vector<Font> fonts;
    bool visible = true;

    void SetLine(std::string_view line, int percent) override {
        lines.emplace_back(line);
        percents.push_back(percent);
    }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                   bool underline) override {
        fonts.push_back({family, sizePx, bold, italic, underline});
    }
};

// Hands out identifiers 1, 2, ... except for the keys listed as held by
// another program, which get 0.
class FakeHotkeys : public GlobalHotkeys {
  public:
    std::vector<int> heldElsewhere;
    std::vector<int> registered;  // virtual keys, in order
    std::vector<int> released;    // identifiers, in order

    int Register(int virtualKey) override {
        for (int key : heldElsewhere) {
            if (key == virtualKey) {
                return 0;
            }
        }
        registered.push_back(virtualKey);
        return static_cast<int>(registered.size());
    }
    void Unregister(int id) override { released.push_back(id); }
};

}  // namespace vorlan::test
