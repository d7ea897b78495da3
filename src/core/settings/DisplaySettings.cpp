/*
 * Keeps the fonts and background colours of the subtitle box and the subtitle table in one ini
 * file, as text values. Nothing is cached here: each read or save goes to the file at the path
 * given, so the calls need no set order. Loading reports no failure; a key that cannot be found
 * yields its fallback. A save changes its own keys and leaves the file's other lines as they
 * stand.
 */
#include "core/settings/DisplaySettings.h"

#include "core/settings/ProfileFile.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// These names are the file format: after a change to one, values saved under the old name are no
// longer found.
constexpr std::string_view kBoxSection = "字幕框设置";
constexpr std::string_view kTableSection = "字幕列表设置";
constexpr std::string_view kColourSection = "字幕列表颜色配置";

// Both font sections use the same six keys; only the section tells the box's font from the
// table's.
constexpr std::string_view kFontNameKey = "字体名称";
constexpr std::string_view kFontSizeKey = "字体大小";
constexpr std::string_view kBoldKey = "字体加粗";
constexpr std::string_view kItalicKey = "字体倾斜";
constexpr std::string_view kStrikeoutKey = "字体删除线";
constexpr std::string_view kUnderlineKey = "字体下划线";

constexpr std::string_view kBoxBackgroundKey = "字幕框背景颜色";
constexpr std::string_view kTableBackgroundKey = "字幕列表背景颜色";
constexpr std::string_view kTableTextBackgroundKey = "字幕列表文本背景色";

constexpr std::string_view kTrue = "真";
constexpr std::string_view kFalse = "假";
constexpr std::string_view kWhite = "16777215";

// A flag reads as true unless it is exactly "假".
bool ReadFlag(const std::string& path, std::string_view section, std::string_view key) {
    // A missing key reads as false through the fallback, while any other text, even "0", reads as
    // true.
    return ReadProfileString(path, section, key, kFalse) != kFalse;
}

std::uint32_t ReadColour(const std::string& path, std::string_view key) {
    const std::string value = ReadProfileString(path, kColourSection, key, kWhite);
    // The cast wraps modulo 2^32, so a stored -1 becomes 4294967295.
    return static_cast<std::uint32_t>(TruncateToInt(TextToNumber(value)));
}

// The six font keys in the order they are read: name, size, bold, italic,
// underline, strikeout.
FontSpec ReadFont(const std::string& path, std::string_view section, std::string_view size) {
    FontSpec font;
    font.name = ReadProfileString(path, section, kFontNameKey, "微软雅黑");
    font.size = static_cast<int>(
        TruncateToInt(TextToNumber(ReadProfileString(path, section, kFontSizeKey, size))));
    font.bold = ReadFlag(path, section, kBoldKey);
    font.italic = ReadFlag(path, section, kItalicKey);
    font.underline = ReadFlag(path, section, kUnderlineKey);
    font.strikeout = ReadFlag(path, section, kStrikeoutKey);
    return font;
}

bool WriteFont(const std::string& path, std::string_view section, const FontSpec& font) {
    char sizeBuffer[32];
    const std::string_view size = FormatInteger(font.size, sizeBuffer);
    auto flag = [](bool on) { return on ? kTrue : kFalse; };
    // All six keys go in one call, so the file is replaced once and cannot be left with half a
    // font. Their order matters only for lines newly added, since reading finds keys by name.
    return WriteProfileStrings(path, section,
                               {{kFontNameKey, font.name},
                                {kFontSizeKey, size},
                                {kBoldKey, flag(font.bold)},
                                {kItalicKey, flag(font.italic)},
                                {kStrikeoutKey, flag(font.strikeout)},
                                {kUnderlineKey, flag(font.underline)}});
}

}  // namespace

std::string DisplaySettingsPath(const std::string& dataDir) {
    return dataDir + "/字体设置.ini";
}

DisplaySettings LoadDisplaySettings(const std::string& iniPath) {
    DisplaySettings settings;
    // With no file, the box gets size 12 and the table size 11, both without styles, and all three
    // colours are 16777215.
    settings.boxFont = ReadFont(iniPath, kBoxSection, "12");
    settings.tableFont = ReadFont(iniPath, kTableSection, "11");
    settings.boxBackground = ReadColour(iniPath, kBoxBackgroundKey);
    settings.tableBackground = ReadColour(iniPath, kTableBackgroundKey);
    settings.tableTextBackground = ReadColour(iniPath, kTableTextBackgroundKey);
    return settings;
}

bool SaveBoxFont(const std::string& iniPath, const FontSpec& font) {
    return WriteFont(iniPath, kBoxSection, font);
}

bool SaveTableFont(const std::string& iniPath, const FontSpec& font) {
    return WriteFont(iniPath, kTableSection, font);
}

bool SaveBoxColour(const std::string& iniPath, std::uint32_t colour) {
    char buffer[32];
    return WriteProfileString(iniPath, kColourSection, kBoxBackgroundKey,
                              FormatInteger(colour, buffer));
}

bool SaveTableColour(const std::string& iniPath, std::uint32_t colour) {
    char buffer[32];
    const std::string_view value = FormatInteger(colour, buffer);
    // One colour goes under both table keys, yet loading reads them separately, so a file edited
    // by hand can hold two different ones.
    return WriteProfileStrings(iniPath, kColourSection,
                               {{kTableTextBackgroundKey, value}, {kTableBackgroundKey, value}});
}

}  // namespace vorlan
