// Tone-coded audio for tests that must tell from the sound what was played.
//
// A tone file is a row of segments, each a steady sine of its own pitch (or
// silence), so that any stretch of recorded output names the segment it came
// from. The files are made with the real tools (sox for the WAV, lame for the
// MP3), started directly with an argument list. The reading half takes the
// 16-bit PCM WAV that a file audio output writes (mpv's pcm output, for
// instance) and says, for any window of time, how loud it was and which of the
// candidate pitches it carried.
//
// Typical use: a subtitle file whose line i lasts lengthMs[i] gets
// ToneSegments over ToneFrequencies(lineCount); after playing, HeardRuns over
// the recording lists which line sounded when, and a muted pass shows up as a
// run with tone kSilent.
#pragma once

#include <string>
#include <vector>

namespace vorlan::test {

// One segment of a tone file: a sine of `frequencyHz` (0 gives silence)
// lasting `lengthMs`.
struct ToneSegment {
    double frequencyHz = 0;
    int lengthMs = 0;
};

// `count` pitches far enough apart (300 Hz and more) that a 10 ms window tells
// any two of them apart, from 400 Hz upwards.
std::vector<double> ToneFrequencies(int count);

// One segment of `segmentMs` per frequency, in order.
std::vector<ToneSegment> ToneSegments(const std::vector<double>& frequenciesHz, int segmentMs);

// Writes a mono 16-bit WAV of the segments at `sampleRate` with sox. The sine
// peaks at half of full scale. Throws std::runtime_error when sox fails.
void MakeToneWav(const std::string& path, const std::vector<ToneSegment>& segments,
                 int sampleRate = 44100);

// Writes the same sound as an MP3 (lame, 128 kbit/s, with its usual Info tag
// that records the encoder delay and padding; MPEG-2 frames below 32 kHz).
// The file decodes to exactly the segments' total length. `lameOptions` go to
// lame as well (for instance {"--add-id3v2", "--tt", "Title"}). Throws
// std::runtime_error when a tool fails.
void MakeToneMp3(const std::string& path, const std::vector<ToneSegment>& segments,
                 int sampleRate = 44100, const std::vector<std::string>& lameOptions = {});

// Runs `program` (looked up on PATH) with `args`, without a shell, its output
// discarded; returns its exit status, or -1 when it could not be started or
// did not exit normally.
int RunTool(const std::string& program, const std::vector<std::string>& args);

// Decoded PCM: the channels mixed to one, scaled to -1..1.
struct PcmAudio {
    int sampleRate = 0;
    std::vector<float> samples;

    double LengthMs() const;
};

// Reads a 16-bit PCM WAV file (plain or extensible format). A data chunk whose
// size was never filled in (the writer still had the file open) is read to
// the end of the file. Throws std::runtime_error for anything else.
PcmAudio ReadWav(const std::string& path);

// Root mean square level (full scale sine: 0.707) of the window
// [startMs, startMs + lengthMs), clipped to the audio; 0 for an empty window.
double RmsLevel(const PcmAudio& audio, double startMs, double lengthMs);

// Windows quieter than this (-80 dBFS) count as silence: only muted or absent
// output, while the faintest volume setting still lies well above it.
constexpr double kSilenceRms = 1e-4;
constexpr int kSilent = -1;

// The index in `candidatesHz` of the pitch carrying the most energy in the
// window (Goertzel), or kSilent when the window's level is below kSilenceRms.
int DominantTone(const PcmAudio& audio, double startMs, double lengthMs,
                 const std::vector<double>& candidatesHz);

// A stretch of the recording in which one tone (or silence) was heard.
struct HeardRun {
    int tone = kSilent;  // index in the candidates, or kSilent
    double startMs = 0;
    double lengthMs = 0;
};

// The recording cut into windows of `windowMs`, each classified by
// DominantTone, with neighbouring windows of the same class joined: the order
// in which the tones were heard, and for how long. A boundary is placed to
// within one window.
std::vector<HeardRun> HeardRuns(const PcmAudio& audio, const std::vector<double>& candidatesHz,
                                double windowMs = 10);

}  // namespace vorlan::test
