// The balloon tips the player shows. The core says which tip and with what
// text; where each stands on the window is the window's own table.
#pragma once

namespace vorlan {

enum class Tip {
    PlaylistNote,       // the playlist: adding, saving, playing its entries, the subtitle file read
    CopyClearing,       // the playlist: clearing the speed copies of the lesson folder
    SubtitleTableNote,  // the subtitle table: found lines saved, lines mended by hand
    TimeCorrection,     // the time offset box: how the offset reads, how the correction went
    RepeatModeHelp,     // the repeat count box: what the chosen mode does
    SpeedChoice,        // the speed box: choose a speed
    SpeedConversion,    // the speed check box: a conversion's progress and failures
    ConvertedCopyPlays,  // the speed button: the speed copy plays in the lesson's place
    StudyKeys,           // the notebook: how the study keys are taken and work
    NotebookSave,        // the notebook: saving it
    HomePage,            // the home-page button: an address that is no web address
    Review,        // the review list: its file, the review of its lines, the cards made of them
    LearnerVoice,  // the subtitle box: the learner's recording of the line played or saved
};

}  // namespace vorlan
