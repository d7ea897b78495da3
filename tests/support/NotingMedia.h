// A pass-through media player that notes the engine's jumps, its stops and
// whether the output is muted, for the tests that drive the Player over a
// real libmpv.
#pragma once

#include <cstdint>
#include <vector>

#include "support/PassThroughMedia.h"

namespace vorlan::test {

class NotingMedia : public PassThroughMedia {
  public:
    using PassThroughMedia::PassThroughMedia;

    std::vector<std::int64_t> plays;  // every Play, in order
    int stops = 0;
    bool muted = false;  // the last volume call muted the output

    bool Play(std::int64_t ms) override {
        plays.push_back(ms);
        return PassThroughMedia::Play(ms);
    }
    bool Stop() override {
        ++stops;
        return PassThroughMedia::Stop();
    }
    void SetWaveVolume(std::uint32_t deviceValue) override {
        muted = false;
        PassThroughMedia::SetWaveVolume(deviceValue);
    }
    void MuteOutput() override {
        muted = true;
        PassThroughMedia::MuteOutput();
    }
};

}  // namespace vorlan::test
