// What the desktop's media controls (a media panel, a headset's buttons, a
// command-line remote) can see of the player and ask of it. The desktop
// side (the session bus) lives in the platform layer; this is the whole of
// what it needs, free of any toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

enum class PlaybackStatus { Playing, Paused, Stopped };

// The play orders as the desktop names them: 单曲循环 repeats the track,
// 列表循环 the playlist, 顺序播放 (or no order marked) plays on to the end
// of the list; 随机播放 is the desktop's shuffle.
enum class LoopStatus { None, Track, Playlist };

// A picture of the playback as the desktop shows it. Two pictures compare
// equal when the desktop would show the same; the position is not part of
// it, as it moves all the time and is asked for when wanted.
struct MediaStatus {
    PlaybackStatus playback = PlaybackStatus::Stopped;
    // Counts the tracks started in this run; 0 while none is loaded. A new
    // start of the same lesson is a new track for the desktop.
    std::uint64_t trackNumber = 0;
    // The lesson's [ti:] tag, else its file name without its extension.
    std::string title;
    std::string artist;         // the lesson's [ar:] tag; empty without one
    std::string album;          // the lesson's [al:] tag; empty without one
    std::string filePath;       // the file that plays (the converted copy when it plays)
    std::int64_t lengthMs = 0;  // exact, in the media's own time
    std::string lineText;       // the current subtitle line, without its line break
    int volumePercent = 0;
    // The speed the media plays at: 1, or the speed box's speed while it
    // plays in real time.
    double rate = 1;
    LoopStatus loop = LoopStatus::None;
    bool shuffle = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;

    bool operator==(const MediaStatus&) const = default;
};

// The operations behind the desktop's controls. Each goes through the same
// operation as the window's own control, so that the state, the captions and
// the buttons stay as they would be after a click.
class MediaControls {
  public:
    virtual ~MediaControls() = default;

    virtual MediaStatus Status() = 0;
    // The position in the loaded track in milliseconds; 0 when none is loaded.
    virtual std::int64_t PositionMs() = 0;

    virtual void PlayPause() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    // Jumps to the line that holds `ms` of the loaded track, as a click on
    // that line would.
    virtual void SeekTo(std::int64_t ms) = 0;
    virtual void SetVolume(int percent) = 0;
    // Plays at `rate` (a speed of the speed box, nearest first, in real
    // time; 1 plays at the media's own speed); 0 pauses.
    virtual void SetRate(double rate) = 0;
    virtual void SetLoop(LoopStatus loop) = 0;
    virtual void SetShuffle(bool shuffle) = 0;
    // Adds the local file `path` as the command line would, and plays it.
    virtual void Open(const std::string& path) = 0;
    // Shows the main window in front, also when it was hidden in the tray.
    virtual void Raise() = 0;
    // Closes as the window's close button does (the saves included).
    virtual void Quit() = 0;
};

}  // namespace vorlan
