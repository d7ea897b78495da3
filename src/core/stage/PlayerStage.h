// What every part of the player shares: the playback state as the handlers
// read it, the subtitle table, the outside services and the marks of what
// changed for the window. Each part keeps its own rules and data; this holds
// only what the window shows and every part reads.
#pragma once

#include <cstdint>
#include <string>

#include "core/media/AudioOutput.h"
#include "core/media/MediaPlayer.h"
#include "core/stage/PlayerServices.h"
#include "core/stage/StateFields.h"
#include "core/subtitles/SubtitleTable.h"

namespace vorlan {

// What an operation changed, for the window to refresh only that.
enum Change : std::uint32_t {
    kRowChanged = 1u << 0,    // current row of the subtitle table
    kTableChanged = 1u << 1,  // rows of the subtitle table
    kSubtitleBoxChanged = 1u << 2,
    kCounterChanged = 1u << 3,   // repeatCounter
    kButtonsChanged = 1u << 4,   // pause/resume enabled flags
    kTimerChanged = 1u << 5,     // playbackTimer period
    kPlaylistChanged = 1u << 6,  // playlist rows
    kPlaylistSelectionChanged = 1u << 7,
    kCaptionChanged = 1u << 8,
    kNotebookChanged = 1u << 9,
    kPlayModeChanged = 1u << 10,
    kTableFocusRequested = 1u << 11,  // give the subtitle table the keyboard focus
    kControlsChanged = 1u << 12,      // texts of the combo boxes and check boxes
    kPlaybackStopped = 1u << 13,      // playback stopped (the track stays loaded)
    kDisplayChanged = 1u << 14,       // fonts and backgrounds of the subtitle box and table
    kVoiceChanged = 1u << 20,         // the learner's recording: started, ended, its picture
};

struct PlayerStage {
    PlayerStage(MediaPlayer& mediaPlayer, AudioOutput& audioOutput, PlayerHost& playerHost,
                LyricsDisplay& lyricsDisplay, std::string dataFolder)
        : media(mediaPlayer),
          audio(audioOutput),
          host(playerHost),
          lyrics(lyricsDisplay),
          dataDir(std::move(dataFolder)) {}

    MediaPlayer& media;
    AudioOutput& audio;
    PlayerHost& host;
    LyricsDisplay& lyrics;
    const std::string dataDir;  // the data folder, without a trailing "/"
    StateFields state;
    SubtitleTable table;
    std::uint32_t changes = 0;

    void Changed(std::uint32_t change) { changes |= change; }
    void SetCaption(std::string caption);
    void SetPlaybackTimer(int period);
    void SetSubtitleBox(std::string text);
    // Makes `row` current (no row when it is outside the table) and writes
    // lineCountText (the number of rows) and currentLineNoText (the current
    // row's line number).
    void TakeCurrentRow(int row);
    // As TakeCurrentRow, and asks the window to show the row.
    void SetCurrentRow(int row);
    std::string PlaylistFilePath() const { return dataDir + "/Vorlan播放列表.ini"; }
    std::string NotebookFolder() const { return dataDir + "/记错本"; }
};

}  // namespace vorlan
