/*
 * Converts text, colours and fonts in both directions between the core's values and Qt's. The
 * pairs mirror each other, except that ToCellText has no way back, since it flattens line breaks.
 */
#include "ui/QtText.h"

#include "ui/ChineseFontNames.h"

namespace vorlan {

QString ToDisplayText(std::string_view text) {
    QString result = ToQString(text);
    // The pairs must go first: replacing lone CRs before them would turn one CR LF into two line
    // breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QChar(u'\r'), QChar(u'\n'));
    return result;
}

std::string FromDisplayText(const QString& text) {
    QString result = text;
    // Expects breaks of "\n" alone; a CR already in front of one would be doubled.
    result.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return ToUtf8(result);
}

QString ToCellText(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    QString result = ToQString(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QChar(u'\r'), QChar(u' '));
    result.replace(QChar(u'\n'), QChar(u' '));
    return result;
}

QColor ToQColor(std::uint32_t bgr) {
    // The lowest byte is red: 0x00C4823B gives red 0x3B, green 0x82 and blue 0xC4.
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                  static_cast<int>((bgr >> 16) & 0xFFu));
}

std::uint32_t FromQColor(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

QFont ToQFont(const FontSpec& fontSpec) {
    QFont font(InstalledFamily(ToQString(fontSpec.name)));
    // Qt takes only sizes above zero. FromQFont stores -1 for a font sized in pixels, and such a
    // FontSpec keeps the default size here.
    if (fontSpec.size > 0) {
        font.setPointSize(fontSpec.size);
    }
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setStrikeOut(fontSpec.strikeout);
    font.setUnderline(fontSpec.underline);
    return font;
}

FontSpec FromQFont(const QFont& font) {
    FontSpec fontSpec;
    fontSpec.angle = 0;
    fontSpec.bold = font.bold();
    fontSpec.italic = font.italic();
    fontSpec.strikeout = font.strikeOut();
    fontSpec.underline = font.underline();
    fontSpec.size = font.pointSize();
    fontSpec.name = ToUtf8(LearnerFamily(font.family()));
    return fontSpec;
}

}  // namespace vorlan
