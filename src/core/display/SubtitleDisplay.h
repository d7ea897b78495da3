// What the learner sees of the lines: the current line in the subtitle box
// and the lyrics window, the lyrics window's font, and the fonts and colours
// of the subtitle box and table, kept in the settings file.
#pragma once

#include <cstdint>

#include "core/display/DisplaySettings.h"
#include "core/settings/ProfileFile.h"
#include "core/stage/PlayerStage.h"

namespace vorlan {

class SubtitleDisplay {
  public:
    SubtitleDisplay(PlayerStage& stage, ProfileFile& settings)
        : stage_(stage), settings_(settings) {}

    // The current row's line in the box and the lyrics window; with the
    // single-line box unchecked, lines 1 and 2, 3 and 4, ... in the box as
    // pairs, whichever of the two is current.
    void ShowCurrentLine();
    void ApplyLyricsFont();

    const DisplaySettings& Settings() const { return display_; }
    // Reads the display settings (a missing key gives its default) and
    // shows them.
    void LoadDisplaySettings();
    // The font item of `target`'s menu: asks for a font, starting from the
    // one shown. A confirmed font is shown and its six keys are written; a
    // cancel changes and writes nothing.
    void ChooseFont(DisplayTarget target);
    // The background-colour item of `target`'s menu: offers the picker,
    // showing the colour in force; nothing changes until a colour is picked.
    void OfferColour(DisplayTarget target);
    // A colour picked for `target` (0x00BBGGRR): shown and written. The
    // table's background and its text background take it together.
    void ApplyColour(DisplayTarget target, std::uint32_t colour);

  private:
    PlayerStage& stage_;
    ProfileFile& settings_;
    DisplaySettings display_;
};

}  // namespace vorlan
