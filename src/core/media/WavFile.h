// What the header of a WAV file says, as far as the player needs it: whether
// a file is a WAV file at all, whether it holds audio that can be played, and
// how long that audio lasts. The speed conversion keeps only a tool's output
// that is a playable WAV, and never writes over a file that is no WAV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorlan {

enum class WavKind {
    NotWav,    // no RIFF "WAVE" header: some other file, or none at all
    Broken,    // a WAV header without playable audio: cut short, no format, no data
    Playable,  // PCM or floating-point samples, all of them within the file
};

struct WavHeader {
    WavKind kind = WavKind::NotWav;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;           // bytes of one sample of every channel
    std::uint64_t dataBytes = 0;  // the size its data chunk gives
    std::uint64_t dataOffset = 0;

    // The audio's length in whole milliseconds (truncated); 0 unless playable.
    std::int64_t LengthMs() const;
};

// How many leading bytes ReadWavHeader reads: every chunk before the audio
// must lie within them.
inline constexpr std::size_t kWavHeadBytes = 64 * 1024;

// Reads the header from a file's leading bytes `head` (at most
// kWavHeadBytes of them) for a file of `fileSize` bytes. Playable needs a
// "fmt " chunk (PCM, floating point or extensible; 1 to 64 channels; a
// sample rate and a block size that fit the bits) before a "data" chunk of
// at least one block that lies wholly within the file. Reads nothing outside
// `head`.
WavHeader ParseWavHeader(std::string_view head, std::uint64_t fileSize);

// The same for the file at `path` (a link is followed). NotWav when nothing
// is there or it is no regular file; never blocks on a FIFO or a device.
WavHeader ReadWavHeader(const std::string& path);

// The same for the file open at `fd` (which stays open), read from its start
// whatever its offset.
WavHeader ReadWavHeaderOf(int fd);

// Who made a WAV file, as far as its bytes tell.
enum class WavOrigin {
    // It ends in the program's mark (AddProgramMark): a copy this program made.
    Marked,
    // No mark, but exactly the layout LAME and SoundStretch write, to the
    // byte: a RIFF size of the file's size less 8, a 16-byte PCM "fmt " chunk,
    // SoundStretch's 4-byte "fact" chunk or none, and a "data" chunk that runs
    // exactly to the file's end. Copies made before the mark existed look so;
    // so may a plain PCM file of the learner's, which is why this alone never
    // makes a file ours.
    ToolLayout,
    Other,  // anything else: not a copy of ours
};

// Who made the WAV file open at `fd` whose header is `header`.
WavOrigin ReadWavOrigin(int fd, const WavHeader& header);

// Appends the program's mark to the WAV file open for writing at `fd`: a
// "LIST" "INFO" chunk naming the program as the software that wrote it,
// after everything in the file (a pad byte first when the file's size is
// odd), and the RIFF size made to cover it. Players pass it by as they pass
// any tag. 0, or the errno of the write that failed.
int AddProgramMark(int fd);

// The bytes of a WAV file holding `samples`, mono 16-bit PCM at
// `sampleRate`: the plain 44-byte header (RIFF, a 16-byte "fmt " chunk,
// "data") and the samples, as every player reads them.
std::string MonoPcmWavBytes(std::span<const std::int16_t> samples, int sampleRate);

}  // namespace vorlan
