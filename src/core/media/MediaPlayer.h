// The one audio player behind all sound. It holds at most one file; opening a
// file first closes the one held before. Every call returns at once: a seek
// or a start is under way when the call returns, never waited for.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

class MediaPlayer {
  public:
    virtual ~MediaPlayer() = default;

    // Opens `path` ready at position 0, nothing playing yet. False when the
    // file cannot be opened.
    virtual bool OpenFile(const std::string& path) = 0;

    // Releases the file held; nothing is open afterwards.
    virtual bool Close() = 0;

    // The audible position in whole milliseconds from the file's start; -1
    // when nothing is open. Read once per engine tick, so it is cheap, it
    // moves smoothly between the decoder's updates, it never goes backwards
    // within a pass, and right after Play(ms) it reads ms. Once the media has
    // played to its end it reads the full length.
    virtual std::int64_t GetPosition() = 0;

    // The length in whole seconds (milliseconds / 1000, truncated); 0 when it
    // cannot be had.
    virtual std::int64_t GetLength() = 0;

    // ms >= 0: playback starts at exactly that position. -1: playback goes on
    // from where it stands, without seeking. Clears the paused state.
    virtual bool Play(std::int64_t ms) = 0;

    // The first call after Play pauses, the next resumes.
    virtual bool TogglePause() = 0;

    // Playback halts and the position returns to 0.
    virtual bool Stop() = 0;
};

}  // namespace vorlan
