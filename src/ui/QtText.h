// Conversions between the core's values (UTF-8 text with CR LF line breaks,
// 0x00BBGGRR colours, FontSpec) and the Qt types the widgets take.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/display/DisplaySettings.h"

namespace vorlan {

// The core's text for the screen. A byte the file's encoding could not
// decode is carried in the text as the three-byte form of a surrogate code
// point (core/text/TextCodec.h), as is a lone UTF-16 unit; each shows as one
// U+FFFD (QString::fromUtf8 would make three of it).
inline QString ToQString(std::string_view text) {
    auto utf8 = [](std::string_view part) {
        return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    };
    std::size_t surrogate = text.find('\xED');
    if (surrogate == std::string_view::npos) {
        return utf8(text);
    }
    QString result;
    std::size_t start = 0;
    for (; surrogate != std::string_view::npos; surrogate = text.find('\xED', surrogate)) {
        if (surrogate + 2 < text.size() &&
            (static_cast<unsigned char>(text[surrogate + 1]) & 0xE0) == 0xA0 &&
            (static_cast<unsigned char>(text[surrogate + 2]) & 0xC0) == 0x80) {
            result += utf8(text.substr(start, surrogate - start));
            result += QChar(0xFFFD);
            surrogate += 3;
            start = surrogate;
        } else {
            ++surrogate;
        }
    }
    result += utf8(text.substr(start));
    return result;
}

inline std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// Text for a multi-line widget: CR LF and lone CR become the widget's "\n".
QString ToDisplayText(std::string_view text);

// Text from a multi-line widget: its "\n" line breaks become CR LF.
std::string FromDisplayText(const QString& text);

// Text for one cell of a list: trailing line breaks dropped, inner ones
// shown as spaces.
QString ToCellText(std::string_view text);

QColor ToQColor(std::uint32_t bgr);
std::uint32_t FromQColor(const QColor& colour);

// A font from a FontSpec (points) and back. The FontSpec holds the name the
// learner knows ("宋体"), the font the installed face that draws it
// (ChineseFontNames.h).
QFont ToQFont(const FontSpec& fontSpec);
FontSpec FromQFont(const QFont& font);

}  // namespace vorlan
