#include "core/display/SubtitleDisplay.h"

#include "core/text/Text.h"

namespace vorlan {

void SubtitleDisplay::ShowCurrentLine() {
    const StateFields& state = stage_.state;
    const SubtitleTable& table = stage_.table;
    const int row = table.CurrentRow();
    if (state.singleLineChecked) {
        stage_.SetSubtitleBox(table.Text(row));
        stage_.lyrics.SetLine(
            state.subtitleBoxText,
            static_cast<int>(TruncateToInt(TextToNumber(state.highlightPercentText))));
        return;
    }
    const int first = IsOddLineNumber(table.LineNumber(row)) ? row : row - 1;
    stage_.SetSubtitleBox(table.Text(first) + table.Text(first + 1));
}

void SubtitleDisplay::ApplyLyricsFont() {
    const StateFields& state = stage_.state;
    const int size = static_cast<int>(TruncateToInt(TextToNumber(state.lyricsFontSizeText)));
    stage_.lyrics.ApplyFont(state.lyricsFontNameText, size, kLyricsBold, kLyricsItalic,
                            kLyricsUnderline);
}

// A choice takes effect at once; a settings file that cannot be written
// leaves the file as it was while the display already shows the choice, and
// nothing is said.

void SubtitleDisplay::LoadDisplaySettings() {
    display_ = vorlan::LoadDisplaySettings(settings_);
    stage_.Changed(kDisplayChanged);
}

void SubtitleDisplay::ChooseFont(DisplayTarget target) {
    const bool box = target == DisplayTarget::Box;
    FontSpec& shown = box ? display_.boxFont : display_.tableFont;
    std::optional<FontSpec> chosen = stage_.host.ChooseFont(target, shown);
    if (!chosen) {
        return;
    }
    shown = std::move(*chosen);
    shown.angle = 0;
    stage_.Changed(kDisplayChanged);
    if (box) {
        SaveBoxFont(settings_, shown);
    } else {
        SaveTableFont(settings_, shown);
    }
}

void SubtitleDisplay::OfferColour(DisplayTarget target) {
    stage_.host.OfferColour(
        target, target == DisplayTarget::Box ? display_.boxBackground : display_.tableBackground);
}

void SubtitleDisplay::ApplyColour(DisplayTarget target, std::uint32_t colour) {
    stage_.Changed(kDisplayChanged);
    if (target == DisplayTarget::Box) {
        display_.boxBackground = colour;
        SaveBoxColour(settings_, colour);
    } else {
        display_.tableBackground = colour;
        display_.tableTextBackground = colour;
        SaveTableColour(settings_, colour);
    }
}

}  // namespace vorlan
