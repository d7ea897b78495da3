// A media player and audio output on a clock that moves only when told. It
// records every call but SetSpeed (a setting, read with Speed()), so the
// engine's tests and the headless simulator can see exactly what the engine
// asked for, tick by tick. It keeps the contract
// of MediaPlayer in every state, as the real player does; only the files are
// virtual unless CheckFiles is on: every path then names a lesson of the
// length set with SetMediaLengthMs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/media/AudioOutput.h"
#include "core/media/MediaPlayer.h"

namespace vorlan {

class VirtualMediaPlayer : public MediaPlayer, public AudioOutput {
  public:
    enum class Call { Open, Close, Play, TogglePause, Stop, SetWaveVolume, Mute };
    struct Event {
        Call call;
        std::int64_t argument = 0;  // Play: ms; SetWaveVolume: the device value
        std::string path;           // Open: the path
    };

    // The length, in milliseconds, of every file opened from now on.
    void SetMediaLengthMs(std::int64_t ms) { lengthMs_ = ms; }

    // On: OpenFile opens only what the real player would, a regular file
    // whose first bytes are those of an audio file (an MP3 frame or ID3 tag,
    // RIFF WAVE, FLAC, Ogg, MP4); a missing path, a folder, an empty or a text
    // file is refused. Off (the start): every path opens.
    void CheckFiles(bool on) { checkFiles_ = on; }

    // Moves the clock by `ms`: a playing media advances by `ms` times the
    // speed, never beyond its end. Fractions of a millisecond are carried
    // from one move to the next, so that at 1.3 ten moves of 1 ms advance
    // exactly 13 ms.
    void Advance(std::int64_t ms);

    bool IsOpen() const { return open_; }
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool IsMuted() const { return muted_; }
    std::uint32_t DeviceValue() const { return deviceValue_; }
    const std::string& OpenPath() const { return path_; }
    std::int64_t PositionMs() const { return positionMs_; }
    double Speed() const { return static_cast<double>(speedThousandths_) / 1000.0; }

    const std::vector<Event>& Events() const { return events_; }
    // The events since the last call, then forgotten.
    std::vector<Event> TakeEvents();
    // Forgets the events but keeps their storage, so that recording the
    // next ones allocates nothing.
    void ClearEvents() { events_.clear(); }

    // MediaPlayer
    bool OpenFile(const std::string& path) override;
    bool Close() override;
    std::int64_t GetPosition() override;
    std::int64_t GetLength() override;
    std::int64_t GetLengthMs() override;
    bool IsAtEnd() override;
    bool Play(std::int64_t ms) override;
    // Taken to the thousandth (the speeds of the speed box are exact there).
    void SetSpeed(double factor) override;
    bool TogglePause() override;
    bool Stop() override;

    // AudioOutput
    void SetWaveVolume(std::uint32_t deviceValue) override;
    void MuteOutput() override;

  private:
    std::int64_t lengthMs_ = 0;
    std::int64_t openLengthMs_ = 0;
    std::int64_t positionMs_ = 0;
    std::int64_t speedThousandths_ = 1000;
    // What the position has moved beyond positionMs_, in thousandths of a ms.
    std::int64_t carriedThousandths_ = 0;
    bool open_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool muted_ = false;
    bool checkFiles_ = false;
    std::uint32_t deviceValue_ = 0xFFFFFFFFu;
    std::string path_;
    std::vector<Event> events_;
};

}  // namespace vorlan
