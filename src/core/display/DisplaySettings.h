// The fonts and background colours of the subtitle box and the subtitle
// table, kept in the settings file "字体设置.ini" of the data folder.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings/ProfileFile.h"

namespace vorlan {

// A font as the font dialog fills it and a text control takes it whole.
struct FontSpec {
    int angle = 0;
    bool bold = false;
    bool italic = false;
    bool strikeout = false;
    bool underline = false;
    int size = 9;  // points
    std::string name = "宋体";
    bool operator==(const FontSpec&) const = default;
};

// The two places that show subtitles, each with its own font and background:
// the subtitle box (the current line) and the subtitle table (every line).
enum class DisplayTarget { Box, Table };

// Colours are 0x00BBGGRR (red in the lowest byte); 16777215 is white.
struct DisplaySettings {
    FontSpec boxFont;
    FontSpec tableFont;
    std::uint32_t boxBackground = 16777215;
    std::uint32_t tableBackground = 16777215;
    std::uint32_t tableTextBackground = 16777215;
};

// The range of what is applied from the settings file: a font size outside
// it would make a window of empty squares, a colour beyond 24 bits is none.
inline constexpr int kMinFontPoints = 6;
inline constexpr int kMaxFontPoints = 200;
inline constexpr std::uint32_t kMaxColour = 0xFFFFFF;

// The settings file's path in a data folder.
std::string DisplaySettingsPath(const std::string& dataDir);

// Reads every key from the settings file, with the defaults for missing keys
// (and a missing file): 微软雅黑 at 12 points for the box, 11 for the table, no
// styles, white. A number is read from the start of its value (sign, digits,
// point and digits, exponent), truncated toward zero. What is returned is
// always fit to apply: a size below 6 or above 200 points is taken as 6 or
// 200, a colour above 0xFFFFFF as white; a value that is not a number (empty,
// text, "nan", "inf") and a negative colour (-1 is the system's "no colour")
// give the key's default. The file itself is only read, never mended.
DisplaySettings LoadDisplaySettings(ProfileFile& file);

// Each writes only its own keys, in the order the settings file keeps them,
// in one writing of the file; other keys, sections and comments stay as they
// were. False when the file could not be written (it is then left as it was).
bool SaveBoxFont(ProfileFile& file, const FontSpec& font);
bool SaveTableFont(ProfileFile& file, const FontSpec& font);
bool SaveBoxColour(ProfileFile& file, std::uint32_t colour);
bool SaveTableColour(ProfileFile& file, std::uint32_t colour);

}  // namespace vorlan
