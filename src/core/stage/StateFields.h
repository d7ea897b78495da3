// The playback state, held as text the way every handler reads and writes
// it: an empty field and "0" differ, and a count is "1" only as text. Read a
// field as a number with TextToNumber and write one with SetNumberText.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/display/LanguageChoice.h"
#include "core/engine/RepeatMode.h"
#include "core/speed/SpeedTable.h"
#include "core/study/StudyKeys.h"
#include "core/subtitles/TimeCorrection.h"

namespace vorlan {

// The product's name and version: the window's caption at start, the tray
// icon's tooltip and the first line of the help text.
inline constexpr std::string_view kProductName = "Vorlan英语专用播放器V1.6";

// The subtitle box's text at start after the product's name: the global keys.
inline constexpr std::string_view kHotkeyHelp =
    "\r\n←：暂停|继续（含记错功能）\r\n →：复读\r\n↑：上一首\r\n↓：下一首";

// The items of the lists the learner chooses from, each beside the field it
// fills: the repeat modes (RepeatMode.h), the speeds (SpeedTable.h) and the
// time offsets (TimeCorrection.h) have tables of their own.
inline constexpr std::string_view kRepeatCounts[] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14",
    "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28",
    "29", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "40", "41", "42",
    "43", "44", "45", "46", "47", "48", "49", "50", "60", "70", "80", "90", "100"};
inline constexpr std::string_view kLyricsFontNames[] = {"黑体", "楷体", "微软雅黑"};
inline constexpr std::string_view kLyricsFontSizes[] = {
    "18", "20", "30", "40",  "45",  "50",  "55",  "60",  "70",  "75",  "80",
    "85", "90", "95", "100", "150", "180", "200", "230", "260", "280", "300"};

// The pause to speak after each heard pass of a line: its length in line
// lengths (0: none).
struct SpeakPauseItem {
    std::string_view text;
    double lineLengths;
};
inline constexpr SpeakPauseItem kSpeakPauses[] = {
    {"无", 0}, {"0.5× 句长", 0.5}, {"1× 句长", 1}, {"1.5× 句长", 1.5}, {"2× 句长", 2}};
const SpeakPauseItem* FindSpeakPause(std::string_view text);

// The speed of each pass of a line, the last for every further pass; no
// speeds: every pass at the speed chosen.
struct SpeedStepsItem {
    std::string_view text;
    std::array<double, 3> speeds;
    int count;
};
inline constexpr SpeedStepsItem kSpeedSteps[] = {{"无", {1, 1, 1}, 0},
                                                 {"0.75→1.0", {0.75, 1.0, 1.0}, 2},
                                                 {"0.75→1.0→1.25", {0.75, 1.0, 1.25}, 3},
                                                 {"0.5→0.75→1.0", {0.5, 0.75, 1.0}, 3}};
const SpeedStepsItem* FindSpeedSteps(std::string_view text);
// The speed of pass `pass` (1, 2, ...) of a line in `steps`.
double PassSpeed(const SpeedStepsItem& steps, double pass);

// The play order: the checked item of the play-mode menu, or none.
enum class PlayMode { None, RepeatOne, RepeatAll, InOrder, Random };

struct PlayModeItem {
    std::string_view text;
    PlayMode mode;
};
// The items of the play-mode menu, in its order.
inline constexpr PlayModeItem kPlayModes[] = {{"单曲循环", PlayMode::RepeatOne},
                                              {"列表循环", PlayMode::RepeatAll},
                                              {"顺序播放", PlayMode::InOrder},
                                              {"随机播放", PlayMode::Random}};

struct StateFields {
    // Hidden fields.
    std::string songPathText;
    std::string lyricPathText;
    std::string lyricText;
    std::string wavFlagText;
    std::string mp3FlagText;
    std::string entryPathText;
    std::string decodedWavText;
    std::string convertedWavText;
    std::string speedFactorText;
    std::string trackFolderText;
    std::string positionText;
    std::string lineStartText;
    std::string lineEndText;
    std::string repeatCounter = "0";
    std::string activeRepeatCount{kRepeatCounts[0]};
    bool lineLoopArmed = false;
    std::string highlightPercentText = "0";
    std::string currentLineNoText;
    std::string lineCountText;
    std::int64_t positionBarValue = 0;
    std::int64_t positionBarMaximum = 0;

    // What the visible controls hold, as the handlers read it; the lists
    // start on the items given here.
    std::string repeatModeText{kRepeatModes[0].name};
    std::string repeatCountText{kRepeatCounts[0]};
    std::string speedText{kSpeedTable[8].speedText};       // "+30"
    std::string timeOffsetText{kTimeOffsetItems[5].text};  // "-100"
    std::string speakPauseText{kSpeakPauses[0].text};      // "无"
    std::string speedStepsText{kSpeedSteps[0].text};       // "无"
    // "录下我的跟读": the windows to speak in are recorded.
    bool recordVoiceChecked = false;
    std::string lyricsFontNameText{kLyricsFontNames[2]};  // "微软雅黑"
    std::string lyricsFontSizeText{kLyricsFontSizes[8]};  // "70"
    bool singleLineChecked = true;
    bool speedChecked = false;
    // The speed menu's "实时变速（不转换）": the speed box's speed plays at once
    // through the media player, no copy made.
    bool realTimeSpeedChecked = false;
    int volumePercent = 50;
    bool pauseEnabled = true;
    bool resumeEnabled = false;
    int playbackTimerPeriod = 0;
    PlayMode playMode = PlayMode::InOrder;
    // The checked item of the hotkey menu: how the study keys are taken.
    HotkeyChoice hotkeyChoice = kHotkeyChoices[0].choice;
    // The checked item of the display menu: the languages of a bilingual
    // line shown.
    LanguageChoice languageChoice = kLanguageChoices[0].choice;
    std::string subtitleBoxText = std::string(kProductName) + std::string(kHotkeyHelp);
    std::string notebookText;
    std::string caption{kProductName};
};

// Whether the entry's speed copy plays in its place.
inline bool SpeedCopyPlays(const StateFields& state) {
    return !state.convertedWavText.empty() && state.songPathText == state.convertedWavText;
}

// The lyrics font style inputs the learner cannot reach: bold, not italic,
// not underlined.
inline constexpr bool kLyricsBold = true;
inline constexpr bool kLyricsItalic = false;
inline constexpr bool kLyricsUnderline = false;

}  // namespace vorlan
