// A VoiceInput without a sound server: a microphone the test speaks into
// (Say) and a clock the test moves (Advance). It keeps the real recorder's
// contract (core/media/VoiceInput.h), which the contract test runs on both:
// a recording holds what the microphone heard between Start and Stop, up to
// its limit; a playback ends, and says so once, when its length has passed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/media/VoiceInput.h"

namespace vorlan::test {

class FakeVoiceInput : public VoiceInput {
  public:
    explicit FakeVoiceInput(std::int64_t maxMs = kMaxVoiceMs) : maxMs_(maxMs) {}

    // What Unavailable says: a reason makes the input absent.
    std::string unavailable;
    // Every recording played, in order.
    std::vector<VoiceRecording> played;

    // The microphone hears `samples` (at kVoiceSampleRate) from now on, after
    // what it has not heard yet; silence afterwards.
    void Say(const std::vector<std::int16_t>& samples) {
        saying_.insert(saying_.end(), samples.begin(), samples.end());
    }

    // Lets `ms` pass: the microphone hears on, a recording takes it in, a
    // playback plays on and, when it has played out, runs its Finished.
    void Advance(std::int64_t ms) {
        const auto count = static_cast<std::size_t>(ms * kVoiceSampleRate / 1000);
        const auto limit = static_cast<std::size_t>(maxMs_ * kVoiceSampleRate / 1000);
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t sample = 0;
            if (!saying_.empty()) {
                sample = saying_.front();
                saying_.pop_front();
            }
            if (recording_ && take_.recording.samples.size() < limit) {
                take_.recording.samples.push_back(sample);
            }
        }
        if (playing_) {
            playLeftMs_ -= ms;
            if (playLeftMs_ <= 0) {
                playing_ = false;
                Finished done = std::move(finished_);
                done();
            }
        }
    }

    std::string Unavailable() override { return unavailable; }

    bool Start(const LineKey& line) override {
        if (recording_ || !unavailable.empty()) {
            return false;
        }
        recording_ = true;
        take_ = VoiceTake{line, {kVoiceSampleRate, {}}, {}};
        return true;
    }

    std::optional<VoiceTake> Stop() override {
        if (!recording_) {
            return std::nullopt;
        }
        recording_ = false;
        return std::move(take_);
    }

    bool IsRecording() const override { return recording_; }

    bool PlayRecording(const VoiceRecording& recording, Finished finished) override {
        if (recording.samples.empty() || recording.sampleRate <= 0) {
            return false;
        }
        played.push_back(recording);
        playing_ = true;
        playLeftMs_ = recording.LengthMs();
        finished_ = std::move(finished);
        return true;
    }

    void StopPlayback() override {
        playing_ = false;
        finished_ = nullptr;
    }

    bool IsPlaying() const override { return playing_; }

  private:
    std::int64_t maxMs_;
    std::deque<std::int16_t> saying_;
    bool recording_ = false;
    VoiceTake take_;
    bool playing_ = false;
    std::int64_t playLeftMs_ = 0;
    Finished finished_;
};

}  // namespace vorlan::test
