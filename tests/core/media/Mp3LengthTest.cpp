// The played length of an MP3 from its encoder's header: headers built byte
// by byte for every frame kind, every cut of a header, and real files made by
// lame behind tags of any size.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/media/Mp3Length.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

// Puts the most significant byte first, so 12345 (0x3039) becomes 00 00 30 39. The braces build a
// string of exactly four characters, zeros included; a C string would stop at the first zero.
std::string BigEndianBytes(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The fields FirstFrame turns into bytes. The defaults give a header with every optional field,
// and a test case names only what it changes. Designated initializers must keep the order of
// declaration, so moving a field here can break the cases below.
struct FrameHeader {
    unsigned char versionByte = 0xFB;  // MPEG-1, Layer III, no CRC
    unsigned char rateByte = 0x90;     // 128 kbit/s, first sample rate of the version
    unsigned char modeByte = 0x00;     // stereo; 0xC0 is mono
    const char* tagName = "Info";
    std::uint32_t flags = 0x0F;  // frames, bytes, table of contents, quality
    std::uint32_t frames = 100;
    const char* encoder = "LAME3.100";
    // Delay and padding share three bytes, twelve bits each, so 4095 is the largest value either
    // can hold.
    int delay = 576;
    int padding = 1000;
};

// The first frame of an MP3 as an encoder writes it, ending right after the
// delay and padding fields: every byte the reader needs and no more.
std::string FirstFrame(const FrameHeader& header) {
    // Bits 3 and 4 hold the version: 0xFB gives 3 (MPEG-1), 0xF3 gives 2 (MPEG-2) and 0xE3 gives 0
    // (MPEG-2.5).
    const bool mpeg1 = ((header.versionByte >> 3) & 3) == 3;
    const bool mono = (header.modeByte >> 6) == 3;
    // The tag follows the four header bytes and the side information, whose size depends on
    // version and channels. It therefore starts at byte 36 for MPEG-1 stereo, 21 for MPEG-1 mono
    // or MPEG-2 stereo, and 13 for MPEG-2 mono.
    const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    std::string bytes = {'\xFF', static_cast<char>(header.versionByte),
                         static_cast<char>(header.rateByte), static_cast<char>(header.modeByte)};
    bytes.append(sideInfo, '\0');
    bytes += header.tagName;
    bytes += BigEndianBytes(header.flags);
    // Written whatever the flags say. With flags 0x0E the count is present but not announced, and
    // the expected length is then -1.
    bytes += BigEndianBytes(header.frames);
    // Each optional field is written only if its flag is set, which moves the encoder's part. From
    // the tag's first byte it starts 120 bytes on with flags 0x0F, but only 12 with flags 1.
    if (header.flags & 2) {
        bytes += BigEndianBytes(12345);
    }
    if (header.flags & 4) {
        bytes.append(100, '\x01');
    }
    if (header.flags & 8) {
        bytes += BigEndianBytes(50);
    }
    std::string extension = header.encoder;
    // Pads the encoder's name with zeros, so that the delay starts at byte 21 of this part however
    // long the name is.
    extension.resize(21, '\0');
    // Packs the two twelve-bit numbers: delay 576 (0x240) and padding 1000 (0x3E8) become 24 03
    // E8, the middle byte holding the low four bits of the delay and the high four of the padding.
    extension += static_cast<char>(header.delay >> 4);
    extension += static_cast<char>(((header.delay & 0x0F) << 4) | (header.padding >> 8));
    extension += static_cast<char>(header.padding & 0xFF);
    return bytes + extension;
}

// The length read from exactly these bytes, in a buffer of their size, so
// that a read past them is caught by the address sanitizer.
std::int64_t LengthOf(const std::string& bytes) {
    // Empty input still gets a one-byte buffer, while the size passed on stays 0.
    const auto buffer = std::make_unique<char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return Mp3PlayedLengthMs({buffer.get(), bytes.size()});
}

// The expected length is frames times samples per frame (1152 for MPEG-1, 576 for the others),
// less delay and padding, in milliseconds rounded down. The default header gives 115200 - 1576 =
// 113624 samples, or 2576 ms at 44100 Hz. A result of no samples counts as no length: one frame
// less 576 + 576 leaves 0, hence -1.
TEST(Mp3LengthTest, FrameCountLessDelayAndPaddingAtTheFramesRate) {
    const struct {
        const char* name;
        FrameHeader header;
        std::int64_t ms;
    } cases[] = {
        {"MPEG-1 stereo 44.1 kHz", {}, (100 * 1152 - 1576) * 1000 / 44100},
        {"MPEG-1 mono", {.modeByte = 0xC0}, (100 * 1152 - 1576) * 1000 / 44100},
        {"MPEG-1 48 kHz", {.rateByte = 0x94}, (100 * 1152 - 1576) * 1000 / 48000},
        {"MPEG-1 32 kHz", {.rateByte = 0x98}, (100 * 1152 - 1576) * 1000 / 32000},
        {"MPEG-2 22.05 kHz", {.versionByte = 0xF3}, (100 * 576 - 1576) * 1000 / 22050},
        {"MPEG-2 mono", {.versionByte = 0xF3, .modeByte = 0xC0}, (100 * 576 - 1576) * 1000 / 22050},
        {"MPEG-2.5 11.025 kHz", {.versionByte = 0xE3}, (100 * 576 - 1576) * 1000 / 11025},
        {"Xing tag", {.tagName = "Xing"}, (100 * 1152 - 1576) * 1000 / 44100},
        {"frame count alone", {.flags = 1}, (100 * 1152 - 1576) * 1000 / 44100},
        {"FFmpeg's encoder", {.encoder = "Lavc59.37"}, (100 * 1152 - 1576) * 1000 / 44100},
        {"old LAME", {.encoder = "L3.99r"}, (100 * 1152 - 1576) * 1000 / 44100},
        {"largest delay and padding",
         {.frames = 10, .delay = 4095, .padding = 4095},
         (10 * 1152 - 8190) * 1000 / 44100},
        {"largest frame count",
         {.frames = 0xFFFFFFFF},
         (std::int64_t{0xFFFFFFFF} * 1152 - 1576) * 1000 / 44100},
        {"no samples left", {.frames = 1, .delay = 576, .padding = 576}, -1},
        {"no frame count", {.flags = 0x0E}, -1},
        {"no Xing or Info tag", {.tagName = "Junk"}, -1},
        {"unknown encoder", {.encoder = "XYZ"}, -1},
        {"reserved sample rate", {.rateByte = 0x9C}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LengthOf(FirstFrame(c.header)), c.ms);
        // The first frame may follow other bytes; a sync pattern of another
        // layer or version on the way is passed over.
        EXPECT_EQ(LengthOf(std::string(100, '\0') + "\xFF\xFD\x90\x00" + FirstFrame(c.header)),
                  c.ms);
    }
}

TEST(Mp3LengthTest, EveryCutOfAHeaderGivesNoLength) {
    for (const FrameHeader& header : {FrameHeader{}, FrameHeader{.flags = 1},
                                      FrameHeader{.versionByte = 0xF3, .modeByte = 0xC0}}) {
        const std::string whole = FirstFrame(header);
        // Without this check the loop would also pass for a header that can't be read even when
        // whole.
        ASSERT_GT(LengthOf(whole), 0);
        // Runs from no bytes up to a header lacking only its last byte, the low part of the
        // padding. The three headers are 180, 72 and 157 bytes long, so the cuts fall in different
        // fields.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            EXPECT_EQ(LengthOf(whole.substr(0, size)), -1) << size;
        }
    }
}

TEST(Mp3LengthTest, HeaderIsLookedForOnlyInTheFirstBytes) {
    const std::string frame = FirstFrame({});
    // The latest start at which the frame still ends exactly at the limit. One byte further, its
    // last byte lies outside the searched part and the length is lost, although the buffer holds
    // the whole frame.
    const std::size_t lastStart = kMp3HeadBytes - frame.size();
    EXPECT_GT(LengthOf(std::string(lastStart, '\0') + frame), 0);
    EXPECT_EQ(LengthOf(std::string(lastStart + 1, '\0') + frame), -1);
}

// The tag's size is stored in four bytes of seven bits each and leaves out the ten-byte tag
// header: 07 68 is 7 * 128 + 104 = 1000, so audio begins at 1010. The footer flag 0x10 adds
// another ten bytes. Strings holding zeros are given an explicit length, as they would otherwise
// end early.
TEST(Mp3LengthTest, AudioBeginsAfterTheId3Tag) {
    const struct {
        const char* name;
        std::string first;
        std::uint64_t offset;
    } cases[] = {
        {"no tag", "\xFF\xFB\x90\x00" + std::string(6, '\0'), 0},
        {"empty tag", std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10), 10},
        {"tag of 1000 bytes", std::string("ID3\x03\x00\x00\x00\x00\x07\x68", 10), 1010},
        {"tag with a footer", std::string("ID3\x04\x00\x10\x00\x00\x07\x68", 10), 1020},
        {"largest tag", std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10), 10 + (1u << 28) - 1},
        {"high bits of the size ignored", std::string("ID3\x04\x00\x00\x80\x80\x87\xE8", 10), 1010},
        {"fewer than ten bytes", "ID3\x04", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mp3AudioOffset(c.first), c.offset);
    }
    // Size byte 0x14 announces 20 bytes, so the frame begins at 30. Cutting there leaves the
    // complete tag and no audio.
    const std::string tagged =
        std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + std::string(20, 'T') + FirstFrame({});
    EXPECT_EQ(Mp3PlayedLengthMsOfFileStart(tagged), LengthOf(FirstFrame({})));
    EXPECT_EQ(Mp3PlayedLengthMsOfFileStart(tagged.substr(0, 30)), -1);
}

// Real files: what lame writes reads as exactly the length encoded.
TEST(Mp3LengthTest, LengthOfFilesMadeByLame) {
    // Lengths must be whole samples for the exact comparison to hold: 2990 ms at 44100 Hz is
    // 131859 samples, and 2980 ms at 22050 Hz is 65709.
    const struct {
        const char* name;
        int lengthMs;  // a whole number of samples at the rate
        int sampleRate;
        std::vector<std::string> lameOptions;
    } cases[] = {
        {"MPEG-1", 2990, 44100, {}},
        {"MPEG-2", 2980, 22050, {}},
        {"MPEG-2.5", 2000, 8000, {}},
        {"behind an ID3v2 tag", 2990, 44100, {"--add-id3v2", "--tt", "Title"}},
        {"behind a tag larger than the first read",
         2990,
         44100,
         {"--add-id3v2", "--tt", "Title", "--pad-id3v2-size", "20000"}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("length.mp3");
        test::MakeToneMp3(path, {{440, c.lengthMs}}, c.sampleRate, c.lameOptions);
        EXPECT_EQ(ReadMp3PlayedLengthMs(path), c.lengthMs);
    }
}

// Every case must give -1 and also return. An ordinary blocking open of a fifo waits for a writer,
// and /dev/zero never ends, so a careless reader would hang here instead of failing.
TEST(Mp3LengthTest, WhatIsNoReadableFileHasNoLength) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"missing", [](const std::string&) {}},
        {"empty file", [](const std::string& p) { std::ofstream{p}; }},
        {"file shorter than a tag's announcement",
         [](const std::string& p) { std::ofstream(p) << "ID3"; }},
        {"tag that runs past the end",
         [](const std::string& p) {
             // Announces 127 * 128 + 127 = 16383 bytes of tag in a file of ten.
             std::ofstream(p) << std::string("ID3\x03\x00\x00\x00\x00\x7F\x7F", 10);
         }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"fifo without a writer",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since the cases put a file, a folder, a fifo or a link at
        // the same name.
        test::TempDir dir;
        const std::string path = dir.File("x.mp3");
        c.make(path);
        EXPECT_EQ(ReadMp3PlayedLengthMs(path), -1);
    }
}

}  // namespace
}  // namespace vorlan
