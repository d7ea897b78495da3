/*
 * Turns a skin, a style sheet headed by an "@palette { name: #rrggbb; }" block, into a palette and
 * a finished Qt style sheet. PrepareSkin strips the comments, reads the block, shifts each colour
 * by the hue and saturation asked for, checks the rules and puts the colours in place of their
 * "@name" uses. It touches nothing in the application and gives nothing at the first mistake.
 * ApplySkin sets the result on the application only when the whole skin was good, so a bad skin
 * leaves the present look standing.
 */
#include "ui/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/ChineseFontNames.h"

namespace vorlan {

namespace {

// One entry of the palette block without its semicolon: "Disabled.Text: #808080" captures
// "Disabled.Text" and "808080". Exactly six hex digits are taken, so "#888" does not match.
const QRegularExpression& EntryPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([A-Za-z][A-Za-z0-9]*(?:\.[A-Za-z][A-Za-z0-9]*)?)\s*:\s*#([0-9A-Fa-f]{6})\s*$)"));
    return pattern;
}

const QRegularExpression& NamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(@([A-Za-z][A-Za-z0-9]*(?:\.[A-Za-z][A-Za-z0-9]*)?))"));
    return pattern;
}

// A colour written in a declaration instead of named in the palette block.
const QRegularExpression& ColourLiteralPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(#|\b(?:rgba?|hs[vl]a?)\s*\()"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// `text` with its /* comments */ made spaces; nothing when one is not closed.
std::optional<QString> WithoutComments(const QString& text) {
    QString result;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1String("/*"), at);
        if (open < 0) {
            return result + text.mid(at);
        }
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0) {
            return std::nullopt;
        }
        // The space keeps the words on either side of a comment from running together.
        result += text.mid(at, open - at) + QLatin1Char(' ');
        at = close + 2;
    }
}

// True when `sheet` is a sequence of rules "selector { property: value; }"
// whose values name no colour of their own.
bool IsWellFormedSheet(const QString& sheet) {
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), at);
        const qsizetype stray = sheet.indexOf(QLatin1Char('}'), at);
        if (open < 0) {
            // After the last rule only white space may remain, so an empty sheet passes too.
            return stray < 0 && sheet.mid(at).trimmed().isEmpty();
        }
        if ((stray >= 0 && stray < open) || sheet.mid(at, open - at).trimmed().isEmpty()) {
            return false;
        }
        const qsizetype close = sheet.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            return false;
        }
        const QString body = sheet.mid(open + 1, close - open - 1);
        if (body.contains(QLatin1Char('{'))) {
            return false;
        }
        for (const QString& declaration : body.split(QLatin1Char(';'))) {
            if (declaration.trimmed().isEmpty()) {
                continue;
            }
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            // Only the part after the first colon is searched for colours, so "#" stays allowed in
            // a selector, where it names an object.
            if (colon < 0 || declaration.left(colon).trimmed().isEmpty() ||
                declaration.mid(colon + 1).contains(ColourLiteralPattern())) {
                return false;
            }
        }
        at = close + 1;
    }
}

// Sets the palette's role that `name` names ("Highlight" in every group,
// "Disabled.Text" in one); false when `name` names no role.
bool SetRole(QPalette& palette, const QString& name, const QColor& colour) {
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    bool known = false;
    // Without a dot, indexOf gave -1 and mid(0) is the whole name.
    const int role = roles.keyToValue(name.mid(dot + 1).toLatin1().constData(), &known);
    // The enum also has keys that are no usable role, such as NoRole and the count NColorRoles, so
    // a known key is not enough.
    if (!known || role < 0 || role >= QPalette::NColorRoles || role == QPalette::NoRole) {
        return false;
    }
    if (dot < 0) {
        palette.setColor(static_cast<QPalette::ColorRole>(role), colour);
        return true;
    }
    const int group = groups.keyToValue(name.left(dot).toLatin1().constData(), &known);
    // Keys such as "All" and "Current" are known to the enum but refused: a group must be one of
    // the three that hold colours.
    if (!known ||
        (group != QPalette::Active && group != QPalette::Inactive && group != QPalette::Disabled)) {
        return false;
    }
    palette.setColor(static_cast<QPalette::ColorGroup>(group),
                     static_cast<QPalette::ColorRole>(role), colour);
    return true;
}

// The style every skin is drawn over.
QStyle* SkinStyle() {
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

}  // namespace

// An unreadable resource gives an empty array, which PrepareSkin refuses for want of a palette
// block.
QByteArray CarriedSkin() {
    QFile file(QStringLiteral(":/skin/vorlan.qss"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SkinAdjustment ClampAdjustment(int hue, int saturation) {
    return {std::clamp(hue, -180, 180), std::clamp(saturation, -100, 100)};
}

QColor ShiftColour(const QColor& colour, SkinAdjustment adjustment) {
    float hue = 0;
    float saturation = 0;
    float value = 0;
    float alpha = 0;
    colour.toHsv().getHsvF(&hue, &saturation, &value, &alpha);
    // Qt gives greys a hue of -1, which must stay as it is to remain a grey.
    if (hue >= 0) {
        // Adding 1 keeps the sum from going negative before the wrap: hue 0.1 turned by -90
        // degrees is 0.1 - 0.25 + 1 = 0.85, or 306 degrees.
        hue = std::fmod(hue + static_cast<float>(adjustment.hue) / 360.0f + 1.0f, 1.0f);
    }
    // The adjustment is a percentage of the colour's own saturation: 0.5 at +50 becomes 0.75, and
    // -100 makes every colour grey.
    saturation = std::clamp(saturation * static_cast<float>(100 + adjustment.saturation) / 100.0f,
                            0.0f, 1.0f);
    return QColor::fromRgba(QColor::fromHsvF(hue, saturation, value, alpha).rgba());
}

std::optional<PreparedSkin> PrepareSkin(const QByteArray& skin, int hue, int saturation) {
    const std::optional<QString> text = WithoutComments(QString::fromUtf8(skin));
    if (!text) {
        return std::nullopt;
    }
    // The block must come before any rule, since only white space may precede it once the comments
    // are gone.
    static const QRegularExpression blockStart(QStringLiteral(R"(^\s*@palette\s*\{)"));
    const QRegularExpressionMatch start = blockStart.match(*text);
    const qsizetype blockEnd =
        start.hasMatch() ? text->indexOf(QLatin1Char('}'), start.capturedEnd()) : -1;
    if (blockEnd < 0) {
        return std::nullopt;
    }

    PreparedSkin prepared;
    prepared.adjustment = ClampAdjustment(hue, saturation);
    // Roles the skin does not name keep the colours of the Fusion style. The style is made only to
    // ask for them and is deleted at once.
    prepared.palette = std::unique_ptr<QStyle>(SkinStyle())->standardPalette();
    const QString block = text->mid(start.capturedEnd(), blockEnd - start.capturedEnd());
    for (const QString& entry : block.split(QLatin1Char(';'))) {
        if (entry.trimmed().isEmpty()) {
            continue;
        }
        const QRegularExpressionMatch match = EntryPattern().match(entry);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QString name = match.captured(1);
        const QColor colour =
            ShiftColour(QColor(QLatin1Char('#') + match.captured(2)), prepared.adjustment);
        // A name given twice refuses the skin, so the order of entries never decides a colour.
        if (!prepared.colours.emplace(name, colour).second) {
            return std::nullopt;
        }
        // A name with a capital first letter must be a palette role; one with a small letter is
        // only a name for the sheet to use.
        if (name.front().isUpper()) {
            if (!SetRole(prepared.palette, name, colour)) {
                return std::nullopt;
            }
        }
    }

    const QString sheet = text->mid(blockEnd + 1);
    // Must run before the names are replaced, as the "#rrggbb" values put in below would
    // themselves count as colour literals.
    if (!IsWellFormedSheet(sheet)) {
        return std::nullopt;
    }
    qsizetype at = 0;
    // With accent at #3b82c4, "color: @accent;" becomes "color: #3b82c4;". The text between uses
    // is copied unchanged, and a name missing from the block refuses the skin.
    for (const QRegularExpressionMatch& use : NamePattern().globalMatch(sheet)) {
        const auto found = prepared.colours.find(use.captured(1));
        if (found == prepared.colours.end()) {
            return std::nullopt;
        }
        prepared.styleSheet += sheet.mid(at, use.capturedStart() - at);
        prepared.styleSheet += found->second.name();
        at = use.capturedEnd();
    }
    prepared.styleSheet += sheet.mid(at);
    // An "@" still left was not followed by a letter, so it named nothing.
    if (prepared.styleSheet.contains(QLatin1Char('@'))) {
        return std::nullopt;
    }
    return prepared;
}

bool ApplySkin(const QByteArray& skin, int hue, int saturation) {
    const std::optional<PreparedSkin> prepared = PrepareSkin(skin, hue, saturation);
    if (!prepared) {
        return false;
    }
    // The application takes ownership of the style. The skin's palette follows it, so that its
    // colours lie over the style's own.
    QApplication::setStyle(SkinStyle());
    QApplication::setPalette(prepared->palette);
    // The captions are drawn in the face of the default Chinese font, at
    // the size the window's fixed controls are made for.
    QFont font(InstalledFamily(QStringLiteral("微软雅黑")));
    font.setPixelSize(12);
    QApplication::setFont(font);
    qApp->setStyleSheet(prepared->styleSheet);
    return true;
}

QString BackgroundStyleSheet(const QWidget& widget, const QColor& colour) {
    // The style sheet's name of a class in a namespace: "vorlan--SubtitleBox".
    const QString selector = QString::fromLatin1(widget.metaObject()->className())
                                 .replace(QStringLiteral("::"), QStringLiteral("--"));
    return selector + QStringLiteral(" { background-color: ") + colour.name() +
           QStringLiteral("; }");
}

}  // namespace vorlan
