// The playback state, held as text the way every handler reads and writes
// it: an empty field and "0" differ, and a count is "1" only as text. Read a
// field as a number with TextToNumber and write one with SetNumberText.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

// The play order: the checked item of the play-mode menu, or none.
enum class PlayMode { None, RepeatOne, RepeatAll, InOrder, Random };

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
    std::string activeRepeatCount = "1";
    bool lineLoopArmed = false;
    std::string highlightPercentText = "0";
    std::string hoverRowText;
    std::string hoverColumnText;
    std::string currentLineNoText;
    std::string lineCountText;
    std::int64_t positionBarValue = 0;
    std::int64_t positionBarMaximum = 0;

    // What the visible controls hold, as the handlers read it.
    std::string repeatModeText = "默认";
    std::string repeatCountText = "1";
    std::string speedText = "+30";
    std::string timeOffsetText = "-100";
    std::string lyricsFontNameText = "微软雅黑";
    std::string lyricsFontSizeText = "70";
    bool singleLineChecked = true;
    bool speedChecked = false;
    int volumePercent = 50;
    bool pauseEnabled = true;
    bool resumeEnabled = false;
    int playbackTimerPeriod = 0;
    PlayMode playMode = PlayMode::InOrder;
    std::string subtitleBoxText;
    std::string notebookText;
    std::string caption;
};

// The lyrics font style inputs the learner cannot reach: bold, not italic,
// not underlined.
inline constexpr bool kLyricsBold = true;
inline constexpr bool kLyricsItalic = false;
inline constexpr bool kLyricsUnderline = false;

// The ten repeat modes, in the order of the mode list.
inline constexpr const char* kRepeatModes[] = {"默认",
                                               "静音跟读(全部)",
                                               "静音跟读(奇数行)",
                                               "静音跟读(偶数行)",
                                               "静音(奇数行)1",
                                               "静音(偶数行)1",
                                               "静音(奇数行)2",
                                               "静音(偶数行)2",
                                               "中文读一次(奇数行)",
                                               "中文读一次(偶数行)"};

}  // namespace vorlan
