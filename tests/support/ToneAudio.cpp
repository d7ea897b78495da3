/*
 * Builds tone files by running sox and lame as child processes, and reads recordings back by
 * pitch. On the writing side MakeToneMp3 has MakeToneWav produce a scratch WAV, made from one file
 * per segment, and encodes it; every tool goes through RunTool, and a failure becomes an
 * exception. On the reading side ReadWav fills a PcmAudio, which HeardRuns cuts into windows for
 * DominantTone; that asks RmsLevel whether there is anything to hear before it compares
 * GoertzelPower between the candidates. Both turn milliseconds into samples through SampleIndex,
 * so they look at the same window.
 */
#include "support/ToneAudio.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

extern char** environ;

namespace vorlan::test {

namespace {

void RunToolOrThrow(const std::string& program, const std::vector<std::string>& args) {
    if (RunTool(program, args) != 0) {
        throw std::runtime_error(program + " failed");
    }
}

// A length as sox takes it in samples, marked by the trailing "s". The product is formed in 64
// bits and rounded down: 250 ms at 22050 Hz is 5512.5 samples and gives "5512s".
std::string SampleCount(int lengthMs, int sampleRate) {
    return std::to_string(static_cast<std::int64_t>(lengthMs) * sampleRate / 1000) + "s";
}

// Decimal text of a frequency, independent of the process's locale.
std::string FrequencyText(double hz) {
    // to_chars writes the shortest text that reads back as the same double, which fits in 32
    // characters, and adds no terminator, so the length comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, hz);
    return std::string(buffer, result.ptr);
}

// Little-endian number of up to four bytes, taken from the highest byte down: 44 AC gives 0xAC44,
// which is 44100. There is no bounds check here, so callers make sure that at + size lies within
// the bytes.
std::uint32_t ReadLe(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Through unsigned char, because a plain char may be signed and a byte from 0x80 up would
        // then spread ones over the higher bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Sample at a time, rounded down and held within 0 and the sample count. The count itself is a
// valid result, since callers use the index as an exclusive end too.
std::size_t SampleIndex(const PcmAudio& audio, double ms) {
    const double index = std::floor(ms * audio.sampleRate / 1000.0);
    return static_cast<std::size_t>(
        std::clamp(index, 0.0, static_cast<double>(audio.samples.size())));
}

// Power of one frequency over samples [first, last) by the Goertzel recurrence.
double GoertzelPower(const PcmAudio& audio, std::size_t first, std::size_t last, double hz) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / audio.sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double current = audio.samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Squared magnitude, not divided by the window's length, so values compare only between
    // frequencies over the same samples.
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

}  // namespace

std::vector<double> ToneFrequencies(int count) {
    std::vector<double> frequencies;
    for (int i = 0; i < count; ++i) {
        frequencies.push_back(400.0 + 300.0 * i);
    }
    return frequencies;
}

std::vector<ToneSegment> ToneSegments(const std::vector<double>& frequenciesHz, int segmentMs) {
    std::vector<ToneSegment> segments;
    for (double hz : frequenciesHz) {
        segments.push_back({hz, segmentMs});
    }
    return segments;
}

int RunTool(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of words, so words must not change from here until the
    // program is started.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawnError =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and no child is left to wait for in that case.
    if (spawnError != 0) {
        return -1;
    }
    int status = 0;
    // A signal handled by the test process can interrupt the wait; only then is it repeated, so
    // that the child is still reaped and its status read.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeToneWav(const std::string& path, const std::vector<ToneSegment>& segments,
                 int sampleRate) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ToneSegment& segment = segments[i];
        // Scratch files lie next to the target and carry the segment's index, so parts of one file
        // do not overwrite each other.
        const std::string part = path + ".part" + std::to_string(i) + ".wav";
        // The rate goes with the null input, so that lengths in samples
        // count at that rate; the output takes it over.
        std::vector<std::string> args{"-r", std::to_string(sampleRate), "-c", "1", "-n", "-b", "16",
                                      part};
        if (segment.frequencyHz > 0) {
            args.insert(args.end(), {"synth", SampleCount(segment.lengthMs, sampleRate), "sine",
                                     FrequencyText(segment.frequencyHz), "vol", "0.5"});
        } else {
            // The null input yields endless silence, so trim has to cut it to the segment's
            // length.
            args.insert(args.end(), {"trim", "0", SampleCount(segment.lengthMs, sampleRate)});
        }
        RunToolOrThrow("sox", args);
        parts.push_back(part);
    }
    // A single part already is the finished file, so it is renamed and the joining run is left
    // out.
    if (parts.size() == 1) {
        std::rename(parts.front().c_str(), path.c_str());
        return;
    }
    std::vector<std::string> args = parts;
    args.push_back(path);
    const int status = RunTool("sox", args);
    // The parts are deleted before the status is looked at, so a failed join leaves none of them
    // behind.
    for (const std::string& part : parts) {
        std::remove(part.c_str());
    }
    if (status != 0) {
        throw std::runtime_error("sox failed to join the segments");
    }
}

void MakeToneMp3(const std::string& path, const std::vector<ToneSegment>& segments, int sampleRate,
                 const std::vector<std::string>& lameOptions) {
    const std::string source = path + ".source.wav";
    MakeToneWav(source, segments, sampleRate);
    std::vector<std::string> args{"--quiet", "-b", "128"};
    args.insert(args.end(), lameOptions.begin(), lameOptions.end());
    args.insert(args.end(), {source, path});
    const int status = RunTool("lame", args);
    std::remove(source.c_str());
    if (status != 0) {
        throw std::runtime_error("lame failed");
    }
}

double PcmAudio::LengthMs() const {
    return sampleRate > 0 ? samples.size() * 1000.0 / sampleRate : 0.0;
}

PcmAudio ReadWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error("cannot read " + path);
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        throw std::runtime_error(path + " is not a WAV file");
    }
    PcmAudio audio;
    int channels = 0;
    // Chunks start after the 12-byte RIFF header, each with a 4-byte id and a 4-byte size in front
    // of its body. Unknown chunks are stepped over, and reading ends at the first data chunk.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = ReadLe(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            const std::uint32_t format = ReadLe(bytes, body, 2);
            channels = static_cast<int>(ReadLe(bytes, body + 2, 2));
            audio.sampleRate = static_cast<int>(ReadLe(bytes, body + 4, 4));
            const std::uint32_t bits = ReadLe(bytes, body + 14, 2);
            // Format 1 is plain PCM and 0xFFFE the extensible form; for the latter only the bit
            // depth is checked, not the subformat. Demanding at least one channel also keeps the
            // mixing below from dividing by zero.
            if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1) {
                throw std::runtime_error(path + " is not 16-bit PCM");
            }
        } else if (id == "data") {
            if (channels == 0) {
                throw std::runtime_error(path + " has data before its format");
            }
            // A size of 0, or one reaching past the end, means that the header does not tell the
            // real length, so all remaining bytes count as sound.
            if (size == 0 || body + size > bytes.size()) {
                size = bytes.size() - body;
            }
            const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
            // Only whole frames are read; a frame cut off at the end is dropped.
            for (std::size_t frame = body; frame + frameBytes <= body + size; frame += frameBytes) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) {
                    sum += static_cast<std::int16_t>(ReadLe(bytes, frame + 2 * c, 2));
                }
                // The mean of the channels over 32768 maps -32768 to -1 and 32767 to just below 1.
                // For a stereo frame of 16384 and 0 the result is 0.25.
                audio.samples.push_back(static_cast<float>(sum / channels / 32768.0));
            }
            return audio;
        }
        // RIFF bodies are padded to an even length and the padding is not part of the size: a body
        // of 5 bytes moves on by 6.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + " has no data chunk");
}

double RmsLevel(const PcmAudio& audio, double startMs, double lengthMs) {
    const std::size_t first = SampleIndex(audio, startMs);
    const std::size_t last = SampleIndex(audio, startMs + lengthMs);
    if (last <= first) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

int DominantTone(const PcmAudio& audio, double startMs, double lengthMs,
                 const std::vector<double>& candidatesHz) {
    // Level comes first, because the search below names a winner even for digital silence, where
    // every power is 0.
    if (RmsLevel(audio, startMs, lengthMs) < kSilenceRms) {
        return kSilent;
    }
    const std::size_t first = SampleIndex(audio, startMs);
    const std::size_t last = SampleIndex(audio, startMs + lengthMs);
    int best = kSilent;
    // Starting below zero lets the first candidate win at power 0; with the strict comparison,
    // equal powers keep the lower index.
    double bestPower = -1;
    for (std::size_t i = 0; i < candidatesHz.size(); ++i) {
        const double power = GoertzelPower(audio, first, last, candidatesHz[i]);
        if (power > bestPower) {
            bestPower = power;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<HeardRun> HeardRuns(const PcmAudio& audio, const std::vector<double>& candidatesHz,
                                double windowMs) {
    std::vector<HeardRun> runs;
    const double totalMs = audio.LengthMs();
    for (double startMs = 0; startMs < totalMs; startMs += windowMs) {
        // The last window may be shorter, so the lengths of the runs add up to the length of the
        // recording.
        const double lengthMs = std::min(windowMs, totalMs - startMs);
        const int tone = DominantTone(audio, startMs, lengthMs, candidatesHz);
        // Windows of the same class extend the current run, so neighbouring runs always differ in
        // tone: classes 0, 0, -1, 0 at 10 ms give runs of 20, 10 and 10 ms.
        if (!runs.empty() && runs.back().tone == tone) {
            runs.back().lengthMs += lengthMs;
        } else {
            runs.push_back({tone, startMs, lengthMs});
        }
    }
    return runs;
}

}  // namespace vorlan::test
