// The learner's voice through the sound server (PulseAudio, or PipeWire's
// PulseAudio service) with libpulse: one connection of its own, made at the
// first call that needs it and made again after the server went away, on a
// thread of libpulse's own. A recording is a stream of mono 16-bit samples
// from the server's default input, at the rate asked, the server converting;
// it wakes the program some twenty times a second, and only while it runs.
// A playback is a stream to the server's default output, filled as the
// server asks, its end reported once the server has played it out.
#pragma once

#include <cstdint>
#include <memory>

#include "core/media/VoiceInput.h"

class QObject;

namespace vorlan {

struct VoiceRecorderOptions {
    int sampleRate = kVoiceSampleRate;
    std::int64_t maxMs = kMaxVoiceMs;  // the longest recording kept
};

class VoiceRecorder : public VoiceInput {
  public:
    // Connects to nothing yet. The thread it makes must have an event loop
    // (a QCoreApplication) for Finished to run.
    explicit VoiceRecorder(const VoiceRecorderOptions& options = {});
    // Ends any recording (dropped) and playback (its Finished never runs).
    ~VoiceRecorder() override;
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    std::string Unavailable() override;
    bool Start(const LineKey& line) override;
    std::optional<VoiceTake> Stop() override;
    bool IsRecording() const override;
    bool PlayRecording(const VoiceRecording& recording, Finished finished) override;
    void StopPlayback() override;
    bool IsPlaying() const override;

  private:
    struct Pulse;
    std::unique_ptr<Pulse> pulse_;
    std::unique_ptr<QObject> context_;  // where Finished is posted to
};

}  // namespace vorlan
