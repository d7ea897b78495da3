/*
 * Builds spoken test audio whose sentence times are known exactly. Each sentence is spoken by
 * espeak-ng into a scratch WAV, trimmed to its audible part and appended after a pause of the
 * requested length, while its start and end are taken from the growing sample count. Noise, if
 * asked for, goes over the finished track, so it moves none of those times. The result can be
 * written as 16-bit mono WAV, or as MP3 by passing such a WAV to lame.
 */
#include "support/SpeechLesson.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "core/subtitles/PauseLines.h"

namespace vorlan::test {

namespace {

constexpr int kSpeechRate = 22050;
// A sentence's sound lies between its first and last sample at least this
// loud (-60 dBFS): espeak-ng's own silence around it is left out.
constexpr float kSoundEdge = 0.001f;

// Appends the low `size` bytes of `value`, lowest first: 44100 (0xAC44) in two bytes becomes 44
// AC.
void PutLe(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

double MsOf(std::size_t samples) {
    return samples * 1000.0 / kSpeechRate;
}

// The sentence as espeak-ng speaks it, cut to its sound.
std::vector<float> Spoken(const std::string& sentence, const std::string& scratchWav) {
    if (RunTool("espeak-ng", {"-v", "en-us", "-w", scratchWav, sentence}) != 0) {
        throw std::runtime_error("espeak-ng failed");
    }
    PcmAudio audio = ReadWav(scratchWav);
    std::remove(scratchWav.c_str());
    // The pauses and the noted times are computed with kSpeechRate, so speech at another rate
    // would make them wrong.
    if (audio.sampleRate != kSpeechRate) {
        throw std::runtime_error("espeak-ng spoke at an unexpected rate");
    }
    auto loud = [](float sample) { return std::abs(sample) >= kSoundEdge; };
    const auto first = std::find_if(audio.samples.begin(), audio.samples.end(), loud);
    // The reverse search's base() points one past the last loud sample. With no loud sample,
    // `first` is the end and `last` the beginning, which the next check catches.
    const auto last = std::find_if(audio.samples.rbegin(), audio.samples.rend(), loud).base();
    if (first >= last) {
        throw std::runtime_error("espeak-ng spoke nothing for: " + sentence);
    }
    return {first, last};
}

}  // namespace

// The start lies kLeadInMs before the sound, but no earlier than the middle of the pause. For a
// pause from 1000 to 1200 ms the result is at least 1100. The first sentence's pause begins at 0.
double SpeechLesson::ExpectedStartMs(std::size_t sentence) const {
    const double pauseStartMs = sentence == 0 ? 0.0 : soundEndMs[sentence - 1];
    const double onsetMs = soundStartMs[sentence];
    return std::max(onsetMs - kLeadInMs, (pauseStartMs + onsetMs) / 2);
}

SpeechLesson MakeSpeechLesson(const std::vector<std::string>& sentences,
                              const std::vector<int>& pausesMs, double noiseDb,
                              std::uint32_t seed) {
    if (pausesMs.size() != sentences.size() + 1) {
        throw std::invalid_argument("one pause before each sentence and one after the last");
    }
    const std::string scratchWav = "/tmp/vorlan-speech-" + std::to_string(getpid()) + ".wav";
    SpeechLesson lesson;
    lesson.audio.sampleRate = kSpeechRate;
    std::vector<float>& samples = lesson.audio.samples;
    auto addSilence = [&](int ms) {
        // Multiplying before dividing keeps short pauses: 10 ms gives 220 samples. The fraction
        // dropped here does not skew the noted times, which come from the real sample count.
        samples.resize(samples.size() + static_cast<std::size_t>(ms) * kSpeechRate / 1000, 0.0f);
    };
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        addSilence(pausesMs[i]);
        const std::vector<float> spoken = Spoken(sentences[i], scratchWav);
        lesson.soundStartMs.push_back(MsOf(samples.size()));
        samples.insert(samples.end(), spoken.begin(), spoken.end());
        lesson.soundEndMs.push_back(MsOf(samples.size()));
    }
    addSilence(pausesMs.back());
    // A level of 0 means no noise; -40 gives a standard deviation of 0.01. The seed makes a run
    // repeatable.
    if (noiseDb != 0) {
        std::mt19937 random(seed);
        std::normal_distribution<float> noise(0.0f,
                                              static_cast<float>(std::pow(10.0, noiseDb / 20)));
        for (float& sample : samples) {
            sample += noise(random);
        }
    }
    return lesson;
}

std::vector<std::string> SampleSentences(int count) {
    static const char* const kWho[] = {
        "My brother", "The old teacher", "Our neighbour", "A young doctor", "Her little sister",
        "The driver", "Every student",   "His father",    "The manager",    "A quiet girl",
        "Tom",        "The farmer",      "My best friend"};
    static const char* const kDoes[] = {
        "reads a long letter",    "buys fresh bread",       "writes a short story",
        "cleans the kitchen",     "plays the piano",        "carries a heavy bag",
        "paints the front door",  "visits the museum",      "cooks a simple dinner",
        "watches the news",       "opens the window",       "feeds the hungry birds",
        "answers the telephone",  "walks to the station",   "learns a new language",
        "fixes the broken chair", "sings an old song",      "drinks a cup of tea",
        "waits for the bus",      "checks the morning mail"};
    static const char* const kWhen[] = {"every morning",       "before breakfast", "after work",
                                        "on Sunday afternoon", "in the evening",   "at the weekend",
                                        "during the holidays", "once a month",     "late at night",
                                        "near the river"};
    std::vector<std::string> sentences;
    for (int i = 0; i < count; ++i) {
        // The moduli are the sizes of the three tables and must change with them. The added
        // quotients shift the pairing on each round: sentence 20 takes entries 7, 1 and 1, where
        // without them it would repeat sentence 0's last two parts.
        const int who = i % 13;
        const int does = (i * 7 + i / 13) % 20;
        const int when = (i * 3 + i / 20) % 10;
        sentences.push_back(std::string(kWho[who]) + " " + kDoes[does] + " " + kWhen[when] + ".");
    }
    return sentences;
}

void WriteWav(const std::string& path, const PcmAudio& audio) {
    const auto dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header, then the samples.
    PutLe(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);  // PCM
    PutLe(bytes, 1, 2);  // mono
    PutLe(bytes, static_cast<std::uint32_t>(audio.sampleRate), 4);
    PutLe(bytes, static_cast<std::uint32_t>(audio.sampleRate) * 2, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    bytes += "data";
    PutLe(bytes, dataBytes, 4);
    for (const float sample : audio.samples) {
        // Noise can push samples past full scale. The upper bound is one step below 1, since 1.0
        // would scale to 32768, which 16 bits cannot hold.
        const float clipped = std::clamp(sample, -1.0f, 32767.0f / 32768.0f);
        PutLe(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(clipped * 32768.0f)), 2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteMp3(const std::string& path, const PcmAudio& audio, int kbps) {
    const std::string source = path + ".source.wav";
    WriteWav(source, audio);
    const int status = RunTool("lame", {"--quiet", "-b", std::to_string(kbps), source, path});
    // Removed before the status is checked, so a failed lame run leaves no source WAV behind
    // either.
    std::remove(source.c_str());
    if (status != 0) {
        throw std::runtime_error("lame failed");
    }
}

}  // namespace vorlan::test
