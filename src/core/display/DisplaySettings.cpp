#include "core/display/DisplaySettings.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/settings/ProfileFile.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::string_view kBoxSection = "字幕框设置";
constexpr std::string_view kTableSection = "字幕列表设置";
constexpr std::string_view kColourSection = "字幕列表颜色配置";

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

constexpr std::uint32_t kWhiteColour = 16777215;

// A flag reads as true unless it is exactly "假".
bool ReadFlag(ProfileFile& file, std::string_view section, std::string_view key) {
    return file.Get(section, key, kFalse) != kFalse;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the start of `text`: an optional sign, then digits with an
// optional point and digits (or a point and digits), then an optional
// exponent. Nothing when the text does not start so ("abc", "nan", "inf",
// empty). A magnitude beyond a double's range reads as infinity of its sign,
// one too small as 0.
std::optional<double> LeadingNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const bool startsWithNumber =
        !text.empty() &&
        (IsDigit(text[0]) || (text[0] == '.' && text.size() > 1 && IsDigit(text[1])));
    if (!startsWithNumber) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small when the exponent is negative or no digit before the point
        // is above 0; too large otherwise.
        const std::string_view parsed(text.data(), static_cast<std::size_t>(end - text.data()));
        const std::size_t exponent = parsed.find_first_of("eE");
        const std::string_view mantissa = parsed.substr(0, exponent);
        const bool negativeExponent = exponent != std::string_view::npos &&
                                      exponent + 1 < parsed.size() && parsed[exponent + 1] == '-';
        const bool wholePartAboveZero =
            mantissa.substr(0, mantissa.find('.')).find_first_of("123456789") !=
            std::string_view::npos;
        value =
            negativeExponent || !wholePartAboveZero ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// A font size in points, kept within what a window can show.
int ReadFontSize(ProfileFile& file, std::string_view section, std::string_view fallback) {
    std::optional<double> size = LeadingNumber(file.Get(section, kFontSizeKey, fallback));
    if (!size) {
        size = LeadingNumber(fallback);
    }
    if (!(*size >= kMinFontPoints)) {
        return kMinFontPoints;
    }
    if (*size >= kMaxFontPoints) {
        return kMaxFontPoints;
    }
    return static_cast<int>(*size);
}

// A 24-bit colour; white for a value that is not one.
std::uint32_t ReadColour(ProfileFile& file, std::string_view key) {
    const std::optional<double> colour = LeadingNumber(file.Get(kColourSection, key, kWhite));
    if (!colour || *colour < 0.0) {
        return kWhiteColour;
    }
    if (*colour >= static_cast<double>(kMaxColour)) {
        return kMaxColour;
    }
    return static_cast<std::uint32_t>(*colour);
}

// The six font keys in the order they are read: name, size, bold, italic,
// underline, strikeout.
FontSpec ReadFont(ProfileFile& file, std::string_view section, std::string_view size) {
    FontSpec font;
    font.name = file.Get(section, kFontNameKey, "微软雅黑");
    font.size = ReadFontSize(file, section, size);
    font.bold = ReadFlag(file, section, kBoldKey);
    font.italic = ReadFlag(file, section, kItalicKey);
    font.underline = ReadFlag(file, section, kUnderlineKey);
    font.strikeout = ReadFlag(file, section, kStrikeoutKey);
    return font;
}

bool WriteFont(ProfileFile& file, std::string_view section, const FontSpec& font) {
    char sizeBuffer[32];
    const std::string_view size = FormatInteger(font.size, sizeBuffer);
    auto flag = [](bool on) { return on ? kTrue : kFalse; };
    return file.Set(section, {{kFontNameKey, font.name},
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

DisplaySettings LoadDisplaySettings(ProfileFile& file) {
    DisplaySettings settings;
    settings.boxFont = ReadFont(file, kBoxSection, "12");
    settings.tableFont = ReadFont(file, kTableSection, "11");
    settings.boxBackground = ReadColour(file, kBoxBackgroundKey);
    settings.tableBackground = ReadColour(file, kTableBackgroundKey);
    settings.tableTextBackground = ReadColour(file, kTableTextBackgroundKey);
    return settings;
}

bool SaveBoxFont(ProfileFile& file, const FontSpec& font) {
    return WriteFont(file, kBoxSection, font);
}

bool SaveTableFont(ProfileFile& file, const FontSpec& font) {
    return WriteFont(file, kTableSection, font);
}

bool SaveBoxColour(ProfileFile& file, std::uint32_t colour) {
    char buffer[32];
    return file.Set(kColourSection, {{kBoxBackgroundKey, FormatInteger(colour, buffer)}});
}

bool SaveTableColour(ProfileFile& file, std::uint32_t colour) {
    char buffer[32];
    const std::string_view value = FormatInteger(colour, buffer);
    return file.Set(kColourSection,
                    {{kTableTextBackgroundKey, value}, {kTableBackgroundKey, value}});
}

}  // namespace vorlan
