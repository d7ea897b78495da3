#pragma once

namespace vorlan {

// The main window's controls that balloon tips are placed against: a tip
// stands at the window's left + the control's left + dx, the window's top +
// the control's top + dy.
enum class Control {
    TimeOffsetBox,
    RepeatCountBox,
    NotebookBox,
    PlaylistBox,
    SpeedCheck,
    SpeedBox,
    SpeedButton,
    HomePageButton,
    SubtitleTable,
};

}  // namespace vorlan
