// MP3 files decoded by libmpg123 in the calling thread, straight into the
// caller's hands: several times faster than mpv's way through a file, for
// the lessons most learners have. The sound is mixed down to one channel as
// mpv mixes it (each channel at -3 dB) and resampled by libswresample as mpv
// resamples it, so that the samples are those mpv gives, to a unit or two.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace vorlan {

enum class Mp3Decoding {
    Decoded,
    // The decoding began and then failed, or was stopped; the reason is in
    // `failure`.
    Failed,
    // The file does not begin as MPEG audio that libmpg123 reads (another
    // format, whatever its name, or a damaged start): nothing was handed
    // over, and another decoder may try it.
    NotRead,
};

// Decodes the MP3 file at `path` as DecodeSound does (mono 16-bit samples at
// `sampleRate`, in order, in pieces, an encoder's delay and padding left
// out), checking `stop` between pieces.
Mp3Decoding DecodeMp3(const std::string& path, int sampleRate,
                      const std::function<void(std::span<const std::int16_t>)>& take,
                      std::string& failure, const std::stop_token& stop);

}  // namespace vorlan
