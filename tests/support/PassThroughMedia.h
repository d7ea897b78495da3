// A media player and audio output that hand every call on to real ones, for
// tests and benchmarks that note some of the calls on the way: a subclass
// overrides only the calls it notes and passes them on through this class.
#pragma once

#include <cstdint>
#include <string>

#include "core/media/AudioOutput.h"
#include "core/media/MediaPlayer.h"

namespace vorlan::test {

class PassThroughMedia : public MediaPlayer, public AudioOutput {
  public:
    PassThroughMedia(MediaPlayer& media, AudioOutput& output) : media_(media), output_(output) {}
    // For a real player that is both (MpvMediaPlayer).
    template <typename Both>
    explicit PassThroughMedia(Both& both) : PassThroughMedia(both, both) {}

    bool OpenFile(const std::string& path) override { return media_.OpenFile(path); }
    bool Close() override { return media_.Close(); }
    std::int64_t GetPosition() override { return media_.GetPosition(); }
    std::int64_t GetLength() override { return media_.GetLength(); }
    std::int64_t GetLengthMs() override { return media_.GetLengthMs(); }
    bool IsAtEnd() override { return media_.IsAtEnd(); }
    bool Play(std::int64_t ms) override { return media_.Play(ms); }
    void ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) override {
        media_.ExpectJumpBack(endMs, startMs);
    }
    void SetSpeed(double factor) override { media_.SetSpeed(factor); }
    bool TogglePause() override { return media_.TogglePause(); }
    bool Stop() override { return media_.Stop(); }
    void SetWaveVolume(std::uint32_t deviceValue) override { output_.SetWaveVolume(deviceValue); }
    void MuteOutput() override { output_.MuteOutput(); }

  private:
    MediaPlayer& media_;
    AudioOutput& output_;
};

}  // namespace vorlan::test
