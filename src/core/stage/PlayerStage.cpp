/*
 * Each setter stores its value in the shared state before it adds its bit to the change mask. Bits
 * only accumulate here, and TakeCurrentRow adds none, leaving that to its caller.
 */
#include "core/stage/PlayerStage.h"

#include "core/text/Text.h"

namespace vorlan {

void PlayerStage::SetCaption(std::string caption) {
    state.caption = std::move(caption);
    Changed(kCaptionChanged);
}

void PlayerStage::SetPlaybackTimer(int period) {
    if (state.playbackTimerPeriod != period) {
        state.playbackTimerPeriod = period;
        Changed(kTimerChanged);
    }
}

void PlayerStage::SetSubtitleBox(std::string text) {
    state.subtitleBoxText = std::move(text);
    Changed(kSubtitleBoxChanged);
}

void PlayerStage::TakeCurrentRow(int row) {
    table.SetCurrentRow(row);
    SetIntegerText(state.lineCountText, table.RowCount());
    // Reads the row back from the table, since a row outside it has become no row.
    state.currentLineNoText = table.LineNumber(table.CurrentRow());
}

void PlayerStage::SetCurrentRow(int row) {
    TakeCurrentRow(row);
    Changed(kRowChanged);
}

}  // namespace vorlan
