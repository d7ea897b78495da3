// Conversions between the core's values (UTF-8 text with CR LF line breaks,
// 0x00BBGGRR colours, FontSpec) and the Qt types the widgets take.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/DisplaySettings.h"

namespace vorlan {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

// A font from a FontSpec (points) and back.
QFont ToQFont(const FontSpec& fontSpec);
FontSpec FromQFont(const QFont& font);

}  // namespace vorlan
