// Reading a WAV file's header: what is playable, what is broken, what is no
// WAV at all, and how long the audio lasts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "support/FakeToolProcesses.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

// Builds WAV files byte by byte in memory and checks what the header reader makes of them, then
// does the same with files written by sox, lame and the program's own writer. The small builders
// nest: numbers become little-endian bytes, these fill chunks, and the chunks are wrapped in a
// RIFF shell, so a case can spoil one field and leave the others sound. Files on disk live in a
// temporary folder for each test and must be complete before a tool or the reader opens them.
std::string Le(std::uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A "fmt " chunk of the given fields.
std::string Format(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate,
                   std::uint32_t bits, std::uint32_t blockAlign) {
    // The chunk size 16 covers the fields after it, so the whole chunk is 24 bytes. The byte rate
    // is derived from the other fields: 44100 * 4 gives 176400 for 16-bit stereo.
    return "fmt " + Le(16, 4) + Le(tag, 2) + Le(channels, 2) + Le(rate, 4) +
           Le(rate * blockAlign, 4) + Le(blockAlign, 2) + Le(bits, 2);
}

std::string Chunk(const std::string& id, const std::string& body) {
    // The size field leaves out the padding byte that brings an odd body to an even length:
    // "INFOabc" is declared as 7 bytes but takes 8, and a reader that does not skip the eighth
    // misses the next chunk.
    return id + Le(static_cast<std::uint32_t>(body.size()), 4) + body +
           (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

std::string Riff(const std::string& chunks) {
    // The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
    // itself.
    return "RIFF" + Le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

TEST(WavHeaderTest, TellsPlayableBrokenAndOtherFiles) {
    const std::string stereo16 = Format(1, 2, 44100, 16, 4);
    // 44100 blocks of 4 bytes, which is exactly 1000 ms of the format above.
    const std::string oneSecond(176400, '\0');
    // Lengths follow from data bytes / (rate * block size): 16000 / (8000 * 4) is 500 ms for
    // floating point, 300 / (1000 * 3) is 100 ms for 24 bits. The extensible case drops the 8-byte
    // chunk header with substr(8) and adds 24 bytes to the 16 left, to match its declared 40.
    const struct {
        const char* name;
        std::string bytes;
        // Broken is for files that begin as RIFF with "WAVE" but cannot be played; NotWav is for
        // those without that beginning. Both expect a length of 0.
        WavKind kind;
        std::int64_t lengthMs;
    } cases[] = {
        {"PCM, one second", Riff(stereo16 + Chunk("data", oneSecond)), WavKind::Playable, 1000},
        {"a chunk before the format and one between",
         Riff(Chunk("LIST", "INFOabc") + stereo16 + Chunk("fact", "1234") +
              Chunk("data", oneSecond)),
         WavKind::Playable, 1000},
        {"floating point", Riff(Format(3, 1, 8000, 32, 4) + Chunk("data", std::string(16000, 'x'))),
         WavKind::Playable, 500},
        {"extensible",
         Riff("fmt " + Le(40, 4) + Format(0xFFFE, 1, 8000, 16, 2).substr(8) +
              std::string(24, '\0') + Chunk("data", std::string(1600, 'x'))),
         WavKind::Playable, 100},
        {"24 bits", Riff(Format(1, 1, 1000, 24, 3) + Chunk("data", std::string(300, 'x'))),
         WavKind::Playable, 100},
        {"data cut short", Riff(stereo16 + "data" + Le(176400, 4) + std::string(1000, '\0')),
         WavKind::Broken, 0},
        {"data size never filled in", Riff(stereo16 + "data" + Le(0xFFFFFFFF, 4) + oneSecond),
         WavKind::Broken, 0},
        {"no audio", Riff(stereo16 + Chunk("data", "")), WavKind::Broken, 0},
        {"less than one block", Riff(stereo16 + Chunk("data", "ab")), WavKind::Broken, 0},
        {"no format", Riff(Chunk("data", oneSecond)), WavKind::Broken, 0},
        {"no data chunk", Riff(stereo16), WavKind::Broken, 0},
        {"header only", Riff(""), WavKind::Broken, 0},
        {"compressed (MP3 in WAV)", Riff(Format(0x55, 2, 44100, 0, 1) + Chunk("data", oneSecond)),
         WavKind::Broken, 0},
        {"no channels", Riff(Format(1, 0, 44100, 16, 0) + Chunk("data", oneSecond)),
         WavKind::Broken, 0},
        {"block size not of the bits", Riff(Format(1, 2, 44100, 16, 3) + Chunk("data", oneSecond)),
         WavKind::Broken, 0},
        {"no sample rate", Riff(Format(1, 2, 0, 16, 4) + Chunk("data", oneSecond)), WavKind::Broken,
         0},
        {"format chunk cut short", Riff("fmt " + Le(16, 4) + std::string(6, '\1')), WavKind::Broken,
         0},
        {"a chunk larger than the file", Riff("LIST" + Le(0xFFFFFFF0, 4)), WavKind::Broken, 0},
        {"RIFF of another kind", "RIFF" + Le(4, 4) + "AVI " + stereo16, WavKind::NotWav, 0},
        {"an MP3 file", std::string("ID3\x04\0\0\0\0\0\0\xFF\xFB\x90\x64", 14), WavKind::NotWav, 0},
        {"text", "[00:01.00]hello\r\n", WavKind::NotWav, 0},
        {"empty", "", WavKind::NotWav, 0},
        {"RIFF alone", "RIFF", WavKind::NotWav, 0},
    };
    for (const auto& c : cases) {
        // The checks below do not stop the loop, so a failure has to carry the name of its case.
        SCOPED_TRACE(c.name);
        const WavHeader header = ParseWavHeader(c.bytes, c.bytes.size());
        EXPECT_EQ(header.kind, c.kind);
        EXPECT_EQ(header.LengthMs(), c.lengthMs);
    }
}

TEST(WavHeaderTest, ReadsTheFilesTheToolsWrite) {
    test::TempDir dir;
    const std::string tone = dir.File("tone.wav");
    // 1500 ms and 500 ms of tone make the 2000 ms expected below.
    test::MakeToneWav(tone, {{440, 1500}, {880, 500}}, 22050);
    const std::string mp3 = dir.File("tone.mp3");
    test::MakeToneMp3(mp3, {{440, 1500}, {880, 500}});
    const std::string decoded = dir.File("decoded.wav");
    ASSERT_EQ(test::RunTool("lame", {"--quiet", "--decode", mp3, decoded}), 0);

    const WavHeader soxHeader = ReadWavHeader(tone);
    EXPECT_EQ(soxHeader.kind, WavKind::Playable);
    EXPECT_EQ(soxHeader.channels, 1);
    EXPECT_EQ(soxHeader.sampleRate, 22050);
    EXPECT_EQ(soxHeader.bitsPerSample, 16);
    EXPECT_EQ(soxHeader.LengthMs(), 2000);
    const WavHeader lameHeader = ReadWavHeader(decoded);
    EXPECT_EQ(lameHeader.kind, WavKind::Playable);
    // The match is exact: silence of a millisecond or more left over from the MP3 coding would
    // fail it.
    EXPECT_EQ(lameHeader.LengthMs(), 2000);

    EXPECT_EQ(ReadWavHeader(mp3).kind, WavKind::NotWav);
    // This file was never created; a path that cannot be read as a file counts as no WAV rather
    // than a broken one.
    EXPECT_EQ(ReadWavHeader(dir.File("missing.wav")).kind, WavKind::NotWav);
    EXPECT_EQ(ReadWavHeader(dir.Path()).kind, WavKind::NotWav) << "a folder";
    // A file cut short, as a program that was stopped leaves it.
    std::filesystem::resize_file(decoded, 10000);
    // The header still declares the two seconds of data that the shortened file no longer holds.
    EXPECT_EQ(ReadWavHeader(decoded).kind, WavKind::Broken);
    // Written by the tests' own writer.
    const std::string silent = dir.File("silent.wav");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(silent, std::ios::binary) << test::SilentWavBytes(250);
    EXPECT_EQ(ReadWavHeader(silent).LengthMs(), 250);
}

// The program's own writer, read back by sox (a player's reader) and by the
// header reader: every sample as written, the extremes and an odd count
// included, and a file without samples still a WAV file.
TEST(WavHeaderTest, WritesMonoPcmThatOthersRead) {
    struct WriteCase {
        const char* name;
        int sampleRate;
        std::vector<std::int16_t> samples;
    };
    const std::vector<WriteCase> cases = {
        {"extremes", 16000, {0, 1, -1, 32767, -32768, 12345, -12345}},
        {"a tenth of a second", 48000, std::vector<std::int16_t>(4800, 1000)},
        {"nothing", 16000, {}},
    };
    test::TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = MonoPcmWavBytes(c.samples, c.sampleRate);
        const WavHeader header = ParseWavHeader(bytes, bytes.size());
        // Without samples there is no audio to play, yet the fields checked below must still be
        // read from the header.
        EXPECT_EQ(header.kind, c.samples.empty() ? WavKind::Broken : WavKind::Playable);
        EXPECT_EQ(header.channels, 1);
        EXPECT_EQ(header.sampleRate, c.sampleRate);
        EXPECT_EQ(header.bitsPerSample, 16);
        // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
        EXPECT_EQ(header.dataOffset, 44u);
        EXPECT_EQ(header.dataBytes, c.samples.size() * 2);
        // Whole milliseconds, rounded down: 7 samples at 16000 Hz give 0, 4800 at 48000 Hz give
        // 100.
        EXPECT_EQ(header.LengthMs(),
                  static_cast<std::int64_t>(c.samples.size()) * 1000 / c.sampleRate);
        if (c.samples.empty()) {
            continue;
        }
        const std::string path = dir.File("written.wav");
        std::ofstream(path, std::ios::binary) << bytes;
        const std::string raw = dir.File("written.raw");
        // Headerless signed 16-bit little-endian output, so that the bytes can be read straight
        // into the sample vector on a little-endian machine.
        ASSERT_EQ(test::RunTool("sox", {path, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw}),
                  0);
        std::ifstream in(raw, std::ios::binary);
        // Room for one sample more than was written, so that a surplus one from sox shows up in
        // the comparison instead of going unread.
        std::vector<std::int16_t> read(c.samples.size() + 1);
        in.read(reinterpret_cast<char*>(read.data()),
                static_cast<std::streamsize>(read.size() * 2));
        // The read is meant to hit the end of the file, so the count of bytes received sets the
        // size: 14 bytes become 7 samples.
        read.resize(static_cast<std::size_t>(in.gcount()) / 2);
        EXPECT_EQ(read, c.samples);
    }
}

}  // namespace
}  // namespace vorlan
