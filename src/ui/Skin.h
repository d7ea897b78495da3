// The player's skin: one designed look for every window, carried inside the
// program as data (a Qt resource). A skin is a style sheet whose colours are
// named once, in a palette block at its top:
//
//   @palette {
//       Window: #E6EBF1;           a colour role of the application palette
//       Disabled.Text: #98A3AF;    a role of one colour group only
//       panelBorder: #C3CDD9;      any other name: for the style sheet only
//   }
//   QMenu::item:selected { background: @Highlight; }
//
// Names that begin with a capital letter are roles of QPalette and colour the
// application palette (and so whatever the style sheet does not reach); the
// others serve the style sheet only. Every name can be used in the style
// sheet as @name. The style sheet itself names no colour: every colour
// comes from the palette block, so that a shift of hue or saturation reaches
// them all. The code that applies a skin knows no colour.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>

namespace vorlan {

// The hue and saturation adjustment, as clamped: hue in degrees on the
// colour wheel, −180…180; saturation in percent, −100 (grey) … +100 (double).
struct SkinAdjustment {
    int hue = 0;
    int saturation = 0;
};

// A skin read and adjusted, ready to be applied.
struct PreparedSkin {
    SkinAdjustment adjustment;
    // Every colour of the palette block, by name, after the adjustment.
    std::map<QString, QColor> colours;
    QPalette palette;
    // The style sheet with every @name replaced by its adjusted colour.
    QString styleSheet;
};

// The skin carried in the program.
QByteArray CarriedSkin();

// Clamps `hue` to −180…180 and `saturation` to −100…100.
SkinAdjustment ClampAdjustment(int hue, int saturation);

// `colour` turned by `hue` degrees on the colour wheel (a grey stays grey)
// and its saturation scaled by (100 + `saturation`) percent, kept within the
// valid range; brightness and alpha unchanged; the result in 8 bits a
// channel. Takes clamped values.
QColor ShiftColour(const QColor& colour, SkinAdjustment adjustment);

// Reads `skin` (UTF-8) and adjusts its colours by the clamped `hue` and
// `saturation`. Nothing when the skin is malformed: no palette block, a
// colour that is not #RRGGBB, an unknown @name, a colour written in the
// style sheet itself, unbalanced braces or comments, a rule without a
// selector or a declaration without a property.
std::optional<PreparedSkin> PrepareSkin(const QByteArray& skin, int hue, int saturation);

// Applies `skin` to the whole application (style, palette, style sheet and
// font), so that every window, dialog and menu made before or after wears
// it. A skin that cannot be read changes nothing, says nothing and gives
// false: the program runs in the plain platform style.
bool ApplySkin(const QByteArray& skin, int hue = 0, int saturation = 0);

// A style sheet for `widget` that fills its area (the viewport of a box
// with scroll bars) with `colour` and leaves its children alone. Under the
// skin's style sheet a widget's palette is not what it draws with, so a
// colour of the learner's is given as a rule of the widget's own class.
// Setting it polishes the widget anew (its font is reset): set it first.
QString BackgroundStyleSheet(const QWidget& widget, const QColor& colour);

}  // namespace vorlan
