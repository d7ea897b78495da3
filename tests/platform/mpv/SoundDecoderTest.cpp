// The sound decoder against the real libmpv and libmpg123, on files made for
// the test: tone-coded files in the formats a lesson comes in, and a spoken
// lesson.
#include "platform/SoundDecoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/SpeechLesson.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

// 500 ms of silence, 1000 ms of 440 Hz, 500 ms of silence, 800 ms of 1000 Hz.
const std::vector<test::ToneSegment> kSegments{{0, 500}, {440, 1000}, {0, 500}, {1000, 800}};
constexpr int kLengthMs = 2800;

// The decoded samples, scaled to -1..1, as ToneAudio measures them.
test::PcmAudio Decode(const std::string& path, int rate) {
    test::PcmAudio audio;
    audio.sampleRate = rate;
    std::string error;
    const bool decoded = DecodeSound(
        path, rate,
        [&](std::span<const std::int16_t> piece) {
            for (const std::int16_t s : piece) {
                audio.samples.push_back(s / 32768.0f);
            }
        },
        &error);
    EXPECT_TRUE(decoded) << error;
    return audio;
}

// The time of the first sample at least `level` loud after `fromMs`.
double FirstSoundMs(const test::PcmAudio& audio, double fromMs, float level = 0.05f) {
    for (auto i = static_cast<std::size_t>(fromMs * audio.sampleRate / 1000);
         i < audio.samples.size(); ++i) {
        if (std::abs(audio.samples[i]) >= level) {
            return i * 1000.0 / audio.sampleRate;
        }
    }
    return -1;
}

struct FormatCase {
    const char* format;  // what the file holds
    int rate;            // the rate asked for
    int fileRate = 44100;
    std::vector<std::string> lameOptions = {};
    // The file's name, when it is not "tones." and its format.
    const char* name = nullptr;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.format << "_" << c.fileRate << "_to_" << c.rate
        << (c.name != nullptr ? "_renamed" : "") << (c.lameOptions.empty() ? "" : "_tagged");
}

class DecodeSoundTest : public ::testing::TestWithParam<FormatCase> {};

// The sound in place, to a few ms, at the rate asked for: an MP3's encoder
// delay and padding are left out. MP3s of either kind of frame, tagged or
// not, and a file whose name says another format than its bytes.
TEST_P(DecodeSoundTest, GivesTheSoundAtTheRateAskedFor) {
    test::TempDir folder;
    const FormatCase& c = GetParam();
    const std::string made = folder.File(std::string("tones.") + c.format);
    if (std::string(c.format) == "mp3") {
        test::MakeToneMp3(made, kSegments, c.fileRate, c.lameOptions);
    } else {
        test::MakeToneWav(made, kSegments, c.fileRate);  // sox writes what the name says
    }
    const std::string path = c.name != nullptr ? folder.File(c.name) : made;
    std::filesystem::rename(made, path);
    const test::PcmAudio audio = Decode(path, c.rate);

    EXPECT_NEAR(audio.LengthMs(), kLengthMs, 5);
    EXPECT_NEAR(FirstSoundMs(audio, 0), 500, 3);
    EXPECT_NEAR(FirstSoundMs(audio, 1600), 2000, 3);
    EXPECT_LT(test::RmsLevel(audio, 50, 400), 0.001);
    EXPECT_LT(test::RmsLevel(audio, 1550, 400), 0.001);
    // A sine at half of full scale: RMS 0.354.
    EXPECT_NEAR(test::RmsLevel(audio, 600, 800), 0.354, 0.02);
    EXPECT_NEAR(test::RmsLevel(audio, 2100, 600), 0.354, 0.02);
    EXPECT_EQ(test::DominantTone(audio, 600, 800, {440, 1000}), 0);
    // 1000 Hz lies below half of every rate asked for.
    EXPECT_EQ(test::DominantTone(audio, 2100, 600, {440, 1000}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeSoundTest,
    ::testing::Values(FormatCase{"wav", kPauseScanRate}, FormatCase{"mp3", kPauseScanRate},
                      FormatCase{"flac", kPauseScanRate}, FormatCase{"mp3", 8000},
                      FormatCase{"wav", 44100}, FormatCase{"mp3", 44100},
                      FormatCase{"mp3", kPauseScanRate, 22050},
                      FormatCase{"mp3", kPauseScanRate, 8000},
                      FormatCase{"mp3", kPauseScanRate, 48000, {"--add-id3v2", "--tt", "Title"}},
                      FormatCase{"wav", kPauseScanRate, 44100, {}, "wave.mp3"},
                      FormatCase{"flac", kPauseScanRate, 44100, {}, "flac.mp3"},
                      FormatCase{"mp3", kPauseScanRate, 44100, {}, "mpeg.wav"}));

// An MP3 decodes as the same sound in any other format does: two channels
// mixed down to one with each at -3 dB, and the band above 80 % of the new
// rate's half fading out, as mpv resamples.
TEST(DecodeSoundTest, AnMp3DecodesAsTheSameSoundInAnotherFormat) {
    struct Case {
        std::vector<std::string> remix;  // sox's channels from the mono sine
        int toneHz;
        double rms;  // of a sine at half of full scale
    };
    for (const Case& c :
         {Case{{"1", "1"}, 440, 0.5}, Case{{"1", "0"}, 440, 0.25}, Case{{"0", "1"}, 1000, 0.25},
          Case{{"1"}, 1000, 0.354}, Case{{"1", "1"}, 7000, 0.105}}) {
        for (const char* format : {"mp3", "flac"}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(c.remix.size()) +
                         " channels, " + std::to_string(c.toneHz) + " Hz");
            test::TempDir folder;
            const std::string mono = folder.File("mono.wav");
            ASSERT_EQ(test::RunTool("sox", {"-n", "-r", "44100", "-b", "16", mono, "synth", "1",
                                            "sine", std::to_string(c.toneHz), "vol", "0.5"}),
                      0);
            const std::string sound = folder.File("sound.wav");
            std::vector<std::string> args{mono, sound, "remix"};
            args.insert(args.end(), c.remix.begin(), c.remix.end());
            ASSERT_EQ(test::RunTool("sox", args), 0);
            const std::string path = folder.File(std::string("sound.") + format);
            ASSERT_EQ(std::string(format) == "mp3"
                          ? test::RunTool("lame", {"--quiet", "-b", "192", sound, path})
                          : test::RunTool("sox", {sound, path}),
                      0);
            const test::PcmAudio audio = Decode(path, kPauseScanRate);

            EXPECT_NEAR(audio.LengthMs(), 1000, 5);
            EXPECT_NEAR(test::RmsLevel(audio, 200, 600), c.rms, 0.02);
        }
    }
}

// An MP3 joined from parts of other rates (a lesson cut together from two
// recordings) decodes whole, each part at the rate asked for in its place.
TEST(DecodeSoundTest, AnMp3OfPartsAtOtherRatesDecodesWhole) {
    test::TempDir folder;
    const std::string first = folder.File("first.mp3");
    const std::string second = folder.File("second.mp3");
    test::MakeToneMp3(first, {{440, 1000}}, 44100);
    test::MakeToneMp3(second, {{1000, 1000}}, 22050);
    const std::string path = folder.File("joined.mp3");
    std::ofstream(path, std::ios::binary) << std::ifstream(first, std::ios::binary).rdbuf()
                                          << std::ifstream(second, std::ios::binary).rdbuf();
    const test::PcmAudio audio = Decode(path, kPauseScanRate);

    // The second part's encoder delay and padding stay in (its tag is
    // inside the file).
    EXPECT_NEAR(audio.LengthMs(), 2000, 100);
    EXPECT_EQ(test::DominantTone(audio, 100, 800, {440, 1000}), 0);
    EXPECT_EQ(test::DominantTone(audio, 1200, 700, {440, 1000}), 1);
    EXPECT_NEAR(test::RmsLevel(audio, 100, 800), 0.354, 0.02);
    EXPECT_NEAR(test::RmsLevel(audio, 1200, 700), 0.354, 0.02);
}

TEST(DecodeSoundFailureTest, SaysWhyNothingWasDecoded) {
    test::TempDir folder;
    const std::string fifo = folder.File("fifo.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = folder.File("text.mp3");
    std::ofstream(text) << "[00:01.00]not a sound at all\r\n";
    struct Case {
        std::string path;
        std::string reason;  // the start of the reason
    };
    for (const Case& c : {Case{folder.File("missing.mp3"), "文件或文件夹不存在"},
                          Case{folder.Path(), "这是一个文件夹"}, Case{fifo, "不是普通文件"},
                          Case{text, "无法解码"}}) {
        SCOPED_TRACE(c.path);
        std::string error;
        int pieces = 0;
        EXPECT_FALSE(DecodeSound(
            c.path, kPauseScanRate, [&](std::span<const std::int16_t>) { ++pieces; }, &error));
        EXPECT_TRUE(error.starts_with(c.reason)) << error;
        EXPECT_EQ(pieces, 0);
        EXPECT_FALSE(ScanPauseLines(c.path));
    }
}

TEST(DecodeSoundFailureTest, StopsWhenAsked) {
    test::TempDir folder;
    const std::string path = folder.File("tones.wav");
    test::MakeToneWav(path, kSegments);
    std::stop_source stop;
    stop.request_stop();
    std::string error;
    EXPECT_FALSE(ScanPauseLines(path, &error, stop.get_token()));
    EXPECT_EQ(error, "已停止");
}

// Decodes on other threads, several at once, as a window scanning a lesson
// in the background does.
TEST(DecodeSoundTest, DecodesOnSeveralThreadsAtOnce) {
    test::TempDir folder;
    const std::string path = folder.File("tones.mp3");
    test::MakeToneMp3(path, kSegments);
    const test::PcmAudio alone = Decode(path, kPauseScanRate);
    std::vector<test::PcmAudio> results(3);
    {
        std::vector<std::jthread> threads;
        for (test::PcmAudio& result : results) {
            threads.emplace_back([&] { result = Decode(path, kPauseScanRate); });
        }
    }
    for (const test::PcmAudio& result : results) {
        EXPECT_EQ(result.samples, alone.samples);
    }
}

// A spoken MP3 lesson with pauses of 0.3 to 1.0 s and noise at -40 dB: one
// line per sentence, each where its sentence's row belongs.
TEST(ScanPauseLinesTest, FindsTheSentencesOfASpokenMp3) {
    const std::vector<std::string> sentences = test::SampleSentences(6);
    const test::SpeechLesson lesson =
        test::MakeSpeechLesson(sentences, {600, 1000, 300, 750, 450, 900, 400}, -40);
    test::TempDir folder;
    const std::string path = folder.File("lesson.mp3");
    test::WriteMp3(path, lesson.audio);

    std::string error;
    const std::optional<std::vector<PauseLine>> lines = ScanPauseLines(path, &error);
    ASSERT_TRUE(lines) << error;
    ASSERT_EQ(lines->size(), sentences.size());
    for (std::size_t i = 0; i < lines->size(); ++i) {
        EXPECT_NEAR((*lines)[i].startMs, lesson.ExpectedStartMs(i), 60) << sentences[i];
        EXPECT_NEAR((*lines)[i].soundStartMs, lesson.soundStartMs[i], 60) << sentences[i];
    }
}

}  // namespace
}  // namespace vorlan
