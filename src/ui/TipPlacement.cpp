/*
 * Finds the place of a balloon tip by searching a fixed table for its row and returning a copy of
 * the placement.
 */
#include "ui/TipPlacement.h"

namespace vorlan {

namespace {

struct TipRow {
    Tip tip;
    TipPlacement placement;
};

// The control names are literals, so the returned string_view stays valid for the whole run.
constexpr TipRow kTipPlacements[] = {
    {Tip::PlaylistNote, {"playlistBox", 35, 150}},
    {Tip::CopyClearing, {"playlistBox", 35, 32}},
    {Tip::SubtitleTableNote, {"subtitleTable", 35, 32}},
    {Tip::TimeCorrection, {"timeOffsetBox", 35, 32}},
    {Tip::RepeatModeHelp, {"repeatCountBox", 15, 32}},
    {Tip::SpeedChoice, {"speedBox", 35, 32}},
    {Tip::SpeedConversion, {"speedCheck", 14, 30}},
    {Tip::ConvertedCopyPlays, {"speedButton", 35, 190}},
    {Tip::StudyKeys, {"notebookBox", 22, 30}},
    {Tip::NotebookSave, {"notebookBox", 32, 110}},
    {Tip::HomePage, {"homePageButton", 20, 30}},
    {Tip::Review, {"subtitleBox", 35, 32}},
    {Tip::LearnerVoice, {"subtitleBox", 35, 32}},
};

}  // namespace

TipPlacement PlacementOf(Tip tip) {
    for (const TipRow& row : kTipPlacements) {
        if (row.tip == tip) {
            return row.placement;
        }
    }
    // A tip without a row gets an empty control name and offsets of 0.
    return {};
}

}  // namespace vorlan
