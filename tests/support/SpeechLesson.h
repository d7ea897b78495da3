// Spoken lessons with known pauses, for the tests and benchmarks of the lines
// found from a lesson's pauses.
//
// Each sentence is spoken by espeak-ng (a real speech synthesiser, started
// directly), cut to its sound, and the sentences are joined with the pauses
// asked for; white noise at a given level lies under the whole lesson, so
// the pauses are not digital silence. The lesson knows where each sentence's
// sound begins and ends, to the sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ToneAudio.h"

namespace vorlan::test {

struct SpeechLesson {
    PcmAudio audio;
    std::vector<double> soundStartMs;  // per sentence
    std::vector<double> soundEndMs;

    // Where a row of the sentence should start: kLeadInMs before its sound,
    // but not before the middle of the pause in front of it (the lesson's
    // start counting as the end of the sound before the first).
    double ExpectedStartMs(std::size_t sentence) const;
};

// `pausesMs` has one more entry than `sentences`: the silence before each
// sentence and, last, after the last one. Noise is Gaussian white noise whose
// RMS level is `noiseDb` dB below full scale (0 for none); the same `seed`
// gives the same noise. Speech is at espeak-ng's own level, its rate 22050 Hz.
// Throws std::runtime_error when espeak-ng fails.
SpeechLesson MakeSpeechLesson(const std::vector<std::string>& sentences,
                              const std::vector<int>& pausesMs, double noiseDb,
                              std::uint32_t seed = 1);

// `count` different English sentences of about seven to twelve words, the
// same for the same count.
std::vector<std::string> SampleSentences(int count);

// Writes mono 16-bit PCM WAV (samples beyond full scale are clipped).
void WriteWav(const std::string& path, const PcmAudio& audio);

// Writes the audio as an MP3 with lame at `kbps` kbit/s. Throws
// std::runtime_error when a tool fails.
void WriteMp3(const std::string& path, const PcmAudio& audio, int kbps = 64);

}  // namespace vorlan::test
