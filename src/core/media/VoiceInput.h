// The learner's own voice: recorded from the sound server's default input
// line by line while the learner speaks after the speaker, and played back
// to them beside the line.
//
// Nothing is recorded but between Start and Stop, and only from a real input
// (a microphone): the monitor of an output, which a sound server without any
// input offers as its default, would record the lesson itself.
//
// Every call is made on one thread, the one that made the input; Finished
// runs on that thread too, from its event loop. No call waits for the sound
// to play; Start and Unavailable may wait for the sound server's answer, a
// few milliseconds on a working one, two seconds at most on a stuck one.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlan {

// A recording: mono 16-bit samples.
struct VoiceRecording {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    // Its length in whole milliseconds (truncated); 0 without samples.
    std::int64_t LengthMs() const {
        return sampleRate > 0 ? static_cast<std::int64_t>(samples.size()) * 1000 / sampleRate : 0;
    }
};

// The line a recording belongs to: the lesson's path and the line's row in
// its subtitle table.
struct LineKey {
    std::string lesson;
    int row = -1;
    auto operator<=>(const LineKey&) const = default;
};

// What one recording gave: the line it was made for, its sound, and why it
// ended before Stop (the input went away, the sound server failed), or
// empty when it ran until Stop.
struct VoiceTake {
    LineKey line;
    VoiceRecording recording;
    std::string error;
};

// The rate recordings are made at: speech, its soft "s" and "f" included,
// lies below half of it.
inline constexpr int kVoiceSampleRate = 16000;

// The longest recording kept; what the learner says beyond it is dropped,
// so that a pause left running cannot fill the memory.
inline constexpr std::int64_t kMaxVoiceMs = 120'000;

class VoiceInput {
  public:
    using Finished = std::function<void()>;

    virtual ~VoiceInput() = default;

    // Why nothing can be recorded now, in Chinese, for the tip of the
    // disabled choice: no sound server, no input at all, only the monitor of
    // an output, a microphone not plugged in. Empty when a recording can
    // start.
    virtual std::string Unavailable() = 0;

    // Starts recording the default input for `line`; the recording begins
    // with the first samples the input delivers, a few milliseconds later.
    // False, and nothing recorded, when Unavailable() is not empty or a
    // recording is already running (which goes on).
    virtual bool Start(const LineKey& line) = 0;

    // Ends the recording and gives it: everything the input delivered since
    // Start, up to kMaxVoiceMs (the last few tens of milliseconds before the
    // call may still be on their way and are not in it). Nothing when no
    // recording runs.
    virtual std::optional<VoiceTake> Stop() = 0;

    // True between a Start that succeeded and its Stop: the window's red dot.
    virtual bool IsRecording() const = 0;

    // Plays `recording` through the sound server's default output, ending
    // whatever recording it played before (whose `finished` never runs).
    // `finished` runs once the playback has ended, its last sample played
    // (or the sound server failed on the way), unless StopPlayback or
    // another PlayRecording comes first. False, and nothing played, for a
    // recording without samples or when there is no sound server.
    virtual bool PlayRecording(const VoiceRecording& recording, Finished finished) = 0;

    // Ends the playback at once; its `finished` never runs.
    virtual void StopPlayback() = 0;

    // True from a PlayRecording that succeeded until its end or StopPlayback.
    virtual bool IsPlaying() const = 0;
};

}  // namespace vorlan
