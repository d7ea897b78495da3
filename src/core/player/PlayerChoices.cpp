// The learner's choices and place, kept from one run to the next in a section
// of the settings file of their own: each choice is written when the learner
// makes it and taken back at start-up; the entry that plays and its line are
// written at the close and returned to at the next start.
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/player/Player.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

constexpr std::string_view kChoicesSection = "学习设置";
constexpr std::string_view kPlaceEntryKey = "播放文件";
constexpr std::string_view kPlaceLineKey = "播放行";
constexpr std::string_view kPlacePositionKey = "播放位置";
constexpr std::string_view kWindowKey = "窗口";  // "x,y,width,height"
constexpr std::string_view kMaximisedKey = "窗口最大化";

constexpr std::string_view kTrue = "真";
constexpr std::string_view kFalse = "假";
// The play order's value when no item of the play-mode menu is checked.
constexpr std::string_view kNoPlayMode = "无";
// No desktop is wider or higher than this many pixels.
constexpr int kMostWindowPixels = 100'000;

// The whole of `text` as a decimal number from `low` to `high`; nothing for
// any other text (a sign, blanks, a fraction, another range).
std::optional<int> WholeNumberIn(std::string_view text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || error != std::errc() || stop != end || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

// "真" or "假" as a check box's state; nothing for any other text.
std::optional<bool> FlagOf(std::string_view text) {
    if (text == kTrue) {
        return true;
    }
    if (text == kFalse) {
        return false;
    }
    return std::nullopt;
}

template <std::size_t N>
bool IsItem(const std::string_view (&items)[N], std::string_view text) {
    for (std::string_view item : items) {
        if (item == text) {
            return true;
        }
    }
    return false;
}

bool IsSpeedItem(std::string_view text) {
    for (const SpeedRow& row : kSpeedTable) {
        if (row.speedText == text) {
            return true;
        }
    }
    return false;
}

std::string PlayModeText(PlayMode mode) {
    for (const PlayModeItem& item : kPlayModes) {
        if (item.mode == mode) {
            return std::string(item.text);
        }
    }
    return std::string(kNoPlayMode);
}

std::string_view HotkeyChoiceText(HotkeyChoice choice) {
    for (const HotkeyChoiceItem& item : kHotkeyChoices) {
        if (item.choice == choice) {
            return item.text;
        }
    }
    return kHotkeyChoices[0].text;
}

std::string_view LanguageChoiceText(LanguageChoice choice) {
    for (const LanguageChoiceItem& item : kLanguageChoices) {
        if (item.choice == choice) {
            return item.text;
        }
    }
    return kLanguageChoices[0].text;
}

std::optional<PlayMode> PlayModeOf(std::string_view text) {
    if (text == kNoPlayMode) {
        return PlayMode::None;
    }
    for (const PlayModeItem& item : kPlayModes) {
        if (item.text == text) {
            return item.mode;
        }
    }
    return std::nullopt;
}

}  // namespace

struct Player::KeptChoice {
    std::string_view key;
    // The text kept for the choice as it stands.
    std::string (*kept)(const StateFields& state);
    // Takes `text` back as choosing it does, without a tip; a text that is
    // not one of the control's items changes nothing.
    void (*restore)(Player& player, const std::string& text);
};

// One row a control. A new choice to keep is one more row here, and a call of
// KeepChoices where the learner makes it.
const Player::KeptChoice Player::kKeptChoices[] = {
    {"复读方式", [](const StateFields& s) { return s.repeatModeText; },
     [](Player& p, const std::string& text) {
         if (FindRepeatMode(text) != nullptr) {
             p.TakeRepeatMode(text);
         }
     }},
    {"复读次数", [](const StateFields& s) { return s.repeatCountText; },
     [](Player& p, const std::string& text) {
         if (IsItem(kRepeatCounts, text)) {
             p.ChooseRepeatCount(text);
         }
     }},
    {"时间修正", [](const StateFields& s) { return s.timeOffsetText; },
     [](Player& p, const std::string& text) {
         if (TimeOffsetSecondsOf(text)) {
             p.TakeTimeOffset(text);
         }
     }},
    {"跟读停顿", [](const StateFields& s) { return s.speakPauseText; },
     [](Player& p, const std::string& text) {
         if (FindSpeakPause(text) != nullptr) {
             p.ChooseSpeakPause(text);
         }
     }},
    {"逐遍变速", [](const StateFields& s) { return s.speedStepsText; },
     [](Player& p, const std::string& text) {
         if (FindSpeedSteps(text) != nullptr) {
             p.ChooseSpeedSteps(text);
         }
     }},
    {"录下我的跟读",
     [](const StateFields& s) { return std::string(s.recordVoiceChecked ? kTrue : kFalse); },
     [](Player& p, const std::string& text) {
         if (const std::optional<bool> checked = FlagOf(text)) {
             p.SetRecordVoice(*checked);
         }
     }},
    {"变速数值", [](const StateFields& s) { return s.speedText; },
     [](Player& p, const std::string& text) {
         if (IsSpeedItem(text)) {
             p.ChooseSpeed(text);
         }
     }},
    {"变速", [](const StateFields& s) { return std::string(s.speedChecked ? kTrue : kFalse); },
     [](Player& p, const std::string& text) {
         if (const std::optional<bool> checked = FlagOf(text)) {
             p.TakeSpeedCheck(*checked);
         }
     }},
    {"实时变速",
     [](const StateFields& s) { return std::string(s.realTimeSpeedChecked ? kTrue : kFalse); },
     [](Player& p, const std::string& text) {
         if (const std::optional<bool> checked = FlagOf(text)) {
             p.SetRealTimeSpeed(*checked);
         }
     }},
    {"单行字幕",
     [](const StateFields& s) { return std::string(s.singleLineChecked ? kTrue : kFalse); },
     [](Player& p, const std::string& text) {
         if (const std::optional<bool> checked = FlagOf(text)) {
             p.SetSingleLineCheck(*checked);
         }
     }},
    {"歌词字体", [](const StateFields& s) { return s.lyricsFontNameText; },
     [](Player& p, const std::string& text) {
         if (IsItem(kLyricsFontNames, text)) {
             p.ChooseLyricsFontName(text);
         }
     }},
    {"歌词字号", [](const StateFields& s) { return s.lyricsFontSizeText; },
     [](Player& p, const std::string& text) {
         if (IsItem(kLyricsFontSizes, text)) {
             p.ChooseLyricsFontSize(text);
         }
     }},
    {"音量", [](const StateFields& s) { return std::to_string(s.volumePercent); },
     [](Player& p, const std::string& text) {
         if (const std::optional<int> percent = WholeNumberIn(text, 0, 100)) {
             p.SetVolumeSlider(*percent);
             p.stage_.Changed(kControlsChanged);  // the slider shows it
         }
     }},
    {kHotkeyChoiceKey,
     [](const StateFields& s) { return std::string(HotkeyChoiceText(s.hotkeyChoice)); },
     [](Player& p, const std::string& text) {
         for (const HotkeyChoiceItem& item : kHotkeyChoices) {
             if (item.text == text) {
                 p.stage_.state.hotkeyChoice = item.choice;
                 p.stage_.Changed(kControlsChanged);
             }
         }
     }},
    {"播放模式", [](const StateFields& s) { return PlayModeText(s.playMode); },
     [](Player& p, const std::string& text) {
         if (const std::optional<PlayMode> mode = PlayModeOf(text)) {
             p.stage_.state.playMode = *mode;
             p.stage_.Changed(kPlayModeChanged);
         }
     }},
    {"双语显示",
     [](const StateFields& s) { return std::string(LanguageChoiceText(s.languageChoice)); },
     [](Player& p, const std::string& text) {
         if (const LanguageChoiceItem* item = FindLanguageChoice(text)) {
             p.display_.ChooseLanguages(item->choice);
         }
     }},
};

void Player::KeepChoices() {
    if (!holdsDataFolder_) {
        return;
    }
    volumeWaits_ = false;
    choicesKeptAt_ = std::chrono::steady_clock::now();
    std::vector<std::string> texts;
    std::vector<ProfileEntry> entries;
    texts.reserve(std::size(kKeptChoices));
    for (const KeptChoice& choice : kKeptChoices) {
        texts.push_back(choice.kept(stage_.state));
        entries.push_back({choice.key, texts.back()});
    }
    settings_.Set(kChoicesSection, entries);
}

void Player::RestoreChoices() {
    RestoreChoice({});
}

void Player::RestoreChoice(std::string_view key) {
    for (const KeptChoice& choice : kKeptChoices) {
        if (!key.empty() && choice.key != key) {
            continue;
        }
        if (const std::optional<std::string> text = settings_.Get(kChoicesSection, choice.key)) {
            choice.restore(*this, *text);
        }
    }
}

void Player::KeepPlace() {
    const Playlist& entries = playlist_.Entries();
    const SubtitleTable& table = stage_.table;
    const int n = entries.playingEntry;
    if (n < 1 || n > entries.Count()) {
        return;
    }
    // The line, and where it starts; without lines (they are still being
    // found from the pauses), where the media stands.
    const int row = table.CurrentRow() < 0 ? 0 : table.CurrentRow();
    const std::int64_t position =
        table.RowCount() > 0 ? TruncateToInt(table.StartMs(row)) : stage_.media.GetPosition();
    const std::string line = std::to_string(row + 1);
    const std::string positionText = std::to_string(position < 0 ? 0 : position);
    settings_.Set(kChoicesSection, {{kPlaceEntryKey, entries.Path(n)},
                                    {kPlaceLineKey, line},
                                    {kPlacePositionKey, positionText}});
}

void Player::KeepWindowPlace(const WindowPlace& place) {
    if (!holdsDataFolder_) {
        return;
    }
    const std::string window = std::to_string(place.x) + "," + std::to_string(place.y) + "," +
                               std::to_string(place.width) + "," + std::to_string(place.height);
    settings_.Set(kChoicesSection,
                  {{kWindowKey, window}, {kMaximisedKey, place.maximised ? kTrue : kFalse}});
}

std::optional<Player::WindowPlace> Player::KeptWindowPlace() {
    const std::string window = settings_.Get(kChoicesSection, kWindowKey, "");
    const std::optional<bool> maximised = FlagOf(settings_.Get(kChoicesSection, kMaximisedKey, ""));
    std::vector<int> numbers;
    for (const std::string_view part : SplitText(window, ",")) {
        // A place may lie left of or above the first screen.
        const bool negative = part.starts_with('-');
        const std::optional<int> number =
            WholeNumberIn(part.substr(negative ? 1 : 0), 0, kMostWindowPixels);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(negative ? -*number : *number);
    }
    if (numbers.size() != 4 || numbers[2] == 0 || numbers[3] == 0 || !maximised) {
        return std::nullopt;
    }
    return WindowPlace{numbers[0], numbers[1], numbers[2], numbers[3], *maximised};
}

void Player::ReturnToLastPlace() {
    const std::optional<std::string> path = settings_.Get(kChoicesSection, kPlaceEntryKey);
    if (!path || path->empty()) {
        return;
    }
    // The entry whose path was written as these bytes: a path is raw bytes
    // (a GBK file name, say), which the file's decoding turned into text.
    const std::string written = Utf8ToGb18030(*path);
    const Playlist& entries = playlist_.Entries();
    int n = 1;
    while (n <= entries.Count() && Utf8ToGb18030(entries.Path(n)) != written) {
        ++n;
    }
    if (n > entries.Count() || !FileExists(entries.Path(n))) {
        return;
    }
    // As a double-click on the row starts it, but a file that cannot be
    // played is passed over without a word and nothing else is started.
    if (!playlist_.StartQuietly(n)) {
        return;
    }
    // The kept line, as a click on it would play it (the first line when
    // the subtitles have fewer lines now), then paused at its start. A track
    // whose lines are still being found from its pauses waits at the kept
    // position instead: the line there becomes current once they arrive.
    const int rows = stage_.table.RowCount();
    if (rows > 0) {
        const std::optional<int> line =
            WholeNumberIn(settings_.Get(kChoicesSection, kPlaceLineKey, ""), 1, rows);
        engine_.JumpToRow(line ? *line - 1 : 0);
    } else if (const std::optional<int> position =
                   WholeNumberIn(settings_.Get(kChoicesSection, kPlacePositionKey, ""), 0,
                                 std::numeric_limits<int>::max())) {
        engine_.PlayFrom(*position);
    }
    engine_.Pause();
}

}  // namespace vorlan
