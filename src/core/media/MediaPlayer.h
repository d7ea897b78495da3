// The one audio player behind all sound. It holds at most one file; opening a
// file first closes the one held before. Every call returns at once: a seek
// or a start is under way when the call returns, never waited for.
//
// The player is in one of four states, and every call says what it does in
// each, so that no sequence of calls leaves it playing where the caller
// expects silence, or standing still where it expects playback:
//   closed   nothing is open (at start, after Close, after a failed OpenFile);
//   ready    a file is open and stands still at a position it was put at
//            (after OpenFile and Stop: at 0);
//   playing  after Play, including when playback has reached the end and
//            stands there;
//   paused   after TogglePause from playing.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

class MediaPlayer {
  public:
    virtual ~MediaPlayer() = default;

    // Opens `path` ready at position 0, nothing playing yet. False when the
    // file cannot be opened (missing, not a regular file, not audio): the
    // player is then closed, whatever it held before.
    virtual bool OpenFile(const std::string& path) = 0;

    // Releases the file held; the player is closed afterwards.
    virtual bool Close() = 0;

    // The audible position in whole milliseconds from the file's start; -1
    // when closed. Read once per engine tick, so it is cheap, it moves
    // smoothly between the decoder's updates, it never goes backwards within
    // a pass, and right after Play(ms) it reads ms (or the full length when
    // ms lies beyond it). Once the media has played to its end it reads the
    // full length.
    virtual std::int64_t GetPosition() = 0;

    // The length in whole seconds (milliseconds / 1000, truncated); 0 when
    // closed or when it cannot be had.
    virtual std::int64_t GetLength() = 0;
    // The length in milliseconds, exact as far as the file tells it; 0 when
    // closed or when it cannot be had.
    virtual std::int64_t GetLengthMs() = 0;

    // True while the media stands at its very end after playing: played out
    // to the end, or sent there by Play(ms) at or beyond the length. False
    // when closed, ready, or playing anywhere before the end. A caller that
    // waits for the position to pass a time at or beyond the length learns
    // from this that it never will.
    virtual bool IsAtEnd() = 0;

    // ms >= 0: playback starts at exactly that position; at or beyond the
    // length the media stands at its end (IsAtEnd). -1: playback goes on from
    // where it stands, without seeking. Either way the player is playing
    // afterwards. False when closed.
    virtual bool Play(std::int64_t ms) = 0;

    // Says that the pass now playing is to be heard again: once the position
    // passes `endMs`, Play(startMs) follows. A player that can join the two
    // itself does so exactly at `endMs`, without the gap and the cut of a
    // seek; the position still reads on past `endMs` until that Play, which
    // then only confirms the jump. An `endMs` of -1 takes the notice back;
    // any other Play, Stop, Close or OpenFile ends it too. A player that
    // cannot join passes ignores it.
    virtual void ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) {
        static_cast<void>(endMs);
        static_cast<void>(startMs);
    }

    // The tempo from now on: `factor` media milliseconds per real millisecond,
    // the pitch kept. It is a setting of the player, not of the file: it
    // holds in every state and for every file opened later, until it is set
    // again (1 at the start). No seek is made: in the middle of a pass the
    // sound already on its way to the output is heard first at the earlier
    // speed (nothing with no output buffer, under half a second with one),
    // then the new speed; the position follows what is heard, goes on from
    // where it reads and never back, and moves `factor` ms per real ms once
    // the new speed is heard. After a Play(ms) the new speed holds from the
    // start. Positions and lengths stay in the media's own time.
    virtual void SetSpeed(double factor) = 0;

    // Playing: pauses, the position standing where it is. Paused: resumes,
    // as Play(-1). Ready or closed: does nothing (nothing starts to play) and
    // gives false.
    virtual bool TogglePause() = 0;

    // Playback halts and the position returns to 0: the player is ready.
    // False when closed.
    virtual bool Stop() = 0;
};

}  // namespace vorlan
