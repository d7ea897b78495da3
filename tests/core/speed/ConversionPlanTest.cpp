// The conversion's commands and the checks made before anything is written:
// which decoder takes a file, the argument lists the programs get, when a
// conversion is refused, what the learner is told when a program fails, and
// how a program's progress is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/playlist/FolderListing.h"
#include "core/speed/ConversionPlan.h"
#include "support/FakeToolProcesses.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using Words = std::vector<std::string>;

TEST(ConversionCommands, DecoderByExtensionInAnyCase) {
    const struct {
        const char* path;
        const char* program;  // nullptr: no decoder
    } cases[] = {
        {"/m/a.mp3", "lame"},     {"/m/a.MP3", "lame"},   {"/m/a.Mp3", "lame"},
        {"/m/a.flac", "flac"},    {"/m/a.FLAC", "flac"},  {"/m/a.ape", "mac"},
        {"/m/a.m4a", "faad"},     {"/m/a.M4A", "faad"},   {"/m/a.wav", nullptr},
        {"/m/a.ogg", nullptr},    {"/m/mp3", nullptr},    {"/m/a.mp3.ogg", nullptr},
        {"/m/a.ogg.mp3", "lame"}, {"/m.flac/a", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Decoder* decoder = DecoderFor(c.path);
        if (c.program == nullptr) {
            EXPECT_EQ(decoder, nullptr);
        } else {
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->program, c.program);
        }
    }
}

TEST(ConversionCommands, ArgumentListsOfTheDecodersAndTheTempoChanger) {
    // Paths go to the programs as they are, each one word, whatever they
    // hold.
    const std::string s = "/home/a/my \"lessons\" $HOME; & 100%|x\n/第 1 课.mp3";
    const std::string w = "/home/a/my \"lessons\" $HOME; & 100%|x\n/第1课.wav";
    const struct {
        const char* extension;
        const char* program;
        const char* package;
        Words arguments;
        std::size_t output;
    } cases[] = {
        {"mp3", "lame", "lame", {"--decode", s, w}, 2},
        {"flac", "flac", "flac", {"-d", "-o", w, s}, 2},
        {"ape", "mac", "", {s, w, "-d"}, 1},
        {"m4a", "faad", "faad", {"-o", w, s}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const Decoder* decoder = DecoderFor(std::string("x.") + c.extension);
        ASSERT_NE(decoder, nullptr);
        const ToolCommand command = DecodeCommand(*decoder, s, w);
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(command.folder, "Encoder");
        EXPECT_EQ(command.package, c.package);
        EXPECT_EQ(command.arguments, c.arguments);
        EXPECT_EQ(command.outputArgument, c.output);
        EXPECT_EQ(command.Output(), w);
    }

    const ToolCommand tempo = TempoCommand(w, "/m/unit11.wav", " -tempo=30");
    EXPECT_EQ(tempo.program, "soundstretch");
    EXPECT_EQ(tempo.folder, "soundstretch");
    EXPECT_EQ(tempo.package, "soundstretch");
    EXPECT_EQ(tempo.arguments, (Words{w, "/m/unit11.wav", "-tempo=30"}));
    EXPECT_EQ(tempo.Output(), "/m/unit11.wav");
}

TEST(ConversionCommands, TempoArgumentOfEveryRow) {
    const char* const expected[] = {
        " -tempo=-67", " -tempo=-50", " -tempo=-40", " -tempo=-30", " -tempo=-20", " -tempo=-10",
        " -tempo=10",  " -tempo=20",  " -tempo=30",  " -tempo=40",  " -tempo=50",  " -tempo=60",
        " -tempo=70",  " -tempo=80",  " -tempo=90",  " -tempo=100", " -tempo=150", " -tempo=200",
    };
    ASSERT_EQ(std::size(expected), std::size(kSpeedTable));
    for (std::size_t i = 0; i < std::size(kSpeedTable); ++i) {
        EXPECT_EQ(TempoArgumentText(kSpeedTable[i]), expected[i]) << kSpeedTable[i].speedText;
    }
    // The tempo changer's output lasts 1 / (1 + N/100) of its input.
    EXPECT_EQ(TempoOutputBytes(1300, *FindSpeed("+30")), 1000u);
    EXPECT_EQ(TempoOutputBytes(330, *FindSpeed("-100")), 1000u);
    EXPECT_EQ(TempoOutputBytes(500, *FindSpeed("-50")), 1000u);
}

// The files a plan is checked against, in a folder of the test's own.
struct PlanFiles {
    test::TempDir dir;
    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    }
};

TEST(PlanConversion, DecodesUnlessAPlayableCopyIsThereAndRefusesToOverwriteTheLearnersFiles) {
    const std::string wav = test::SilentWavBytes(100);
    const std::string brokenWav = wav.substr(0, 60);
    const struct {
        const char* name;
        const char* source;
        const char* decoded;
        const char* converted;
        std::vector<std::pair<const char*, std::string>> files;  // made before planning
        const char* decoder;                                     // nullptr: no decoding
        const char* refusal;                                     // empty: none
    } cases[] = {
        {"an MP3 file is decoded", "a.mp3", "a.wav", "a1.wav", {{"a.mp3", "ID3"}}, "lame", ""},
        {"a playable decoded copy is used again",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a.wav", wav}},
         nullptr,
         ""},
        {"a broken decoded copy is decoded again",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a.wav", brokenWav}},
         "lame",
         ""},
        {"an old converted copy is replaced",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a1.wav", wav}},
         "lame",
         ""},
        {"a FLAC file", "a.FLAC", "a.wav", "a1.wav", {{"a.FLAC", "fLaC"}}, "flac", ""},
        {"a decoded path that is the source",
         "a.wav",
         "a.wav",
         "a1.wav",
         {{"a.wav", wav}},
         nullptr,
         "变速文件与原文件同名（a.wav），原文件不会被覆盖"},
        {"a name the decoders do not take keeps its own name",
         "a.ogg",
         "a.ogg",
         "a.ogg",
         {{"a.ogg", "OggS"}},
         nullptr,
         "变速文件与原文件同名（a.ogg），原文件不会被覆盖"},
        {"a name the decoders do not take, with .mp3 inside",
         "a.mp3.ogg",
         "a.wav.ogg",
         "a.wav.ogg",
         {{"a.mp3.ogg", "OggS"}},
         nullptr,
         "无法解码 .ogg 文件（能解码的有 mp3、flac、ape、m4a）"},
        {"a derived name that is no WAV name",
         "a.mp3.ogg",
         "a.wav.ogg",
         "a.wav.ogg",
         {{"a.mp3.ogg", "OggS"}, {"a.wav.ogg", wav}},
         nullptr,
         "a.wav.ogg 不是WAV文件名，不会写入"},
        {"the learner's file at the decoded path",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a.wav", "my notes"}},
         nullptr,
         "a.wav 已存在且不是WAV文件，不会覆盖它"},
        {"the learner's file at the converted path",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a1.wav", "ID3 an MP3 named .wav"}},
         nullptr,
         "a1.wav 已存在且不是WAV文件，不会覆盖它"},
        {"an unknown extension, nothing decoded yet",
         "a.ogg",
         "a.wav",
         "a1.wav",
         {{"a.ogg", "OggS"}},
         nullptr,
         "无法解码 .ogg 文件（能解码的有 mp3、flac、ape、m4a）"},
        {"no extension at all",
         "lesson",
         "lesson.wav",
         "lesson1.wav",
         {{"lesson", "?"}},
         nullptr,
         "无法解码此文件（能解码的有 mp3、flac、ape、m4a）"},
        {"an unknown extension with a playable decoded copy",
         "a.ogg",
         "a.wav",
         "a1.wav",
         {{"a.ogg", "OggS"}, {"a.wav", wav}},
         nullptr,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFiles files;
        for (const auto& [name, bytes] : c.files) {
            files.Put(name, bytes);
        }
        const ConversionPlan plan = PlanConversion(
            files.dir.File(c.source), files.dir.File(c.decoded), files.dir.File(c.converted));
        EXPECT_EQ(plan.refusal, c.refusal);
        if (c.decoder == nullptr) {
            EXPECT_FALSE(plan.decode.has_value());
        } else {
            ASSERT_TRUE(plan.decode.has_value());
            EXPECT_EQ(plan.decode->program, c.decoder);
            EXPECT_EQ(plan.decode->Output(), files.dir.File(c.decoded));
        }
    }
}

TEST(PlanConversion, AFolderAtACopysPathIsNeverWrittenOver) {
    PlanFiles files;
    files.Put("a.mp3", "ID3");
    std::filesystem::create_directory(files.dir.File("a1.wav"));
    EXPECT_EQ(
        PlanConversion(files.dir.File("a.mp3"), files.dir.File("a.wav"), files.dir.File("a1.wav"))
            .refusal,
        "a1.wav 已存在且不是WAV文件，不会覆盖它");
}

TEST(ToolFailureText, NamesTheStepTheProgramAndWhy) {
    ToolCommand lame = DecodeCommand(*DecoderFor("a.mp3"), "/m/a.mp3", "/m/a.wav");
    ToolCommand mac = DecodeCommand(*DecoderFor("a.ape"), "/m/a.ape", "/m/a.wav");
    ToolCommand tempo = TempoCommand("/m/a.wav", "/m/a1.wav", " -tempo=30");
    const struct {
        const char* step;
        const ToolCommand* command;
        ToolOutcome outcome;
        const char* text;
    } cases[] = {
        {"解码",
         &lame,
         {ToolEnd::NotFound, 0, {}},
         "找不到解码程序 lame（请安装 lame 软件包，或把它放在数据文件夹的 Encoder 文件夹里）"},
        {"变速",
         &tempo,
         {ToolEnd::NotFound, 0, {}},
         "找不到变速程序 soundstretch（请安装 soundstretch 软件包，或把它放在数据文件夹的 "
         "soundstretch 文件夹里）"},
        {"解码",
         &mac,
         {ToolEnd::NotFound, 0, {}},
         "找不到解码程序 mac（请把它放在数据文件夹的 Encoder 文件夹里）"},
        {"解码",
         &lame,
         {ToolEnd::NotStarted, 0, "Permission denied"},
         "无法启动解码程序 lame：Permission denied"},
        {"解码",
         &lame,
         {ToolEnd::Failed, 1, "Error reading headers in mp3 input file"},
         "解码程序 lame 出错（退出码 1）：Error reading headers in mp3 input file"},
        {"变速", &tempo, {ToolEnd::Failed, 255, {}}, "变速程序 soundstretch 出错（退出码 255）"},
        {"变速", &tempo, {ToolEnd::Crashed, 0, {}}, "变速程序 soundstretch 意外中止"},
        {"解码", &lame, {ToolEnd::NoOutput, 0, {}}, "解码程序 lame 没有写出可以播放的WAV文件"},
        {"变速", &tempo, {ToolEnd::NotWritten, 0, "磁盘已满"}, "无法写入 a1.wav：磁盘已满"},
        {"变速", &tempo, {ToolEnd::Done, 0, {}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolFailureText(c.step, *c.command, c.outcome), c.text);
    }
}

TEST(ToolPercent, ReadsTheLastProgressAProgramPrinted) {
    const struct {
        std::string output;
        int percent;
    } cases[] = {
        {"", -1},
        {"Working...Done!", -1},
        // SoundStretch names its tempo change with a space before the sign.
        {"  tempo change = +30 %\n", -1},
        {"\rFrame#     2/2298   128 kbps  LMSR           \b\b\b\b", 0},
        {"\rFrame#  1149/2298   128 kbps  MS \rFrame#  2298/2298   128 kbps  MS ", 100},
        {"\rFrame#  1149/2298   128 kbps  MS \rFrame#  17", 50},
        {"Frame#  5/0", -1},
        {"Frame# x/10", -1},
        {"Frame#  12/", -1},
        {"a.flac: 45% complete, ratio=0.612", 45},
        {"a.flac: 45% complete\ra.flac: 97% complete", 97},
        {"12% decoding\r100% decoding", 100},
        {"Frame#  1/4  then 80%", 80},
        {"80% then Frame#  3/4", 75},
        {"250%", 100},
        {"%", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(ToolPercent(c.output), c.percent);
    }
}

TEST(TemporaryOutput, AHiddenFreeWavNameBesideTheOutput) {
    test::TempDir dir;
    const std::string output = dir.File("lesson 1.wav");
    const std::string first = TemporaryOutputPath(output);
    const std::string second = TemporaryOutputPath(output);
    EXPECT_NE(first, second);
    for (const std::string& temporary : {first, second}) {
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(), dir.Path());
        const std::string name = std::filesystem::path(temporary).filename();
        EXPECT_TRUE(name.starts_with(".lesson 1.wav.")) << name;
        EXPECT_TRUE(MatchesWavPattern(name)) << name;
        EXPECT_FALSE(std::filesystem::exists(temporary)) << "the program makes it";
    }
}

TEST(FinishToolOutput, PutsOnlyAPlayableWavOfACleanExitInPlace) {
    const std::string wav = test::SilentWavBytes(100);
    const std::string older = test::SilentWavBytes(300);
    // The program's outcome as plain values: the table holds no strings of
    // its own (GCC 12 at -O3 takes their clean-up for a read of unset ones).
    const struct {
        const char* name;
        ToolEnd exitEnd;
        int exitCode;
        const char* exitDetail;
        std::optional<std::string> written;
        ToolEnd end;
        bool replaced;
    } cases[] = {
        {"a WAV and 0", ToolEnd::Done, 0, "", wav, ToolEnd::Done, true},
        {"no WAV and 0", ToolEnd::Done, 0, "", "text", ToolEnd::NoOutput, false},
        {"nothing and 0", ToolEnd::Done, 0, "", std::nullopt, ToolEnd::NoOutput, false},
        {"a WAV cut short and 0", ToolEnd::Done, 0, "", wav.substr(0, 80), ToolEnd::NoOutput,
         false},
        {"a WAV and 2", ToolEnd::Failed, 2, "bad", wav, ToolEnd::Failed, false},
        {"a WAV and a signal", ToolEnd::Crashed, 0, "", wav, ToolEnd::Crashed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string output = dir.File("a1.wav");
        std::ofstream(output, std::ios::binary) << older;
        const std::string temporary = TemporaryOutputPath(output);
        if (c.written) {
            std::ofstream(temporary, std::ios::binary) << *c.written;
        }
        const ToolOutcome exit{c.exitEnd, c.exitCode, c.exitDetail};
        const ToolOutcome outcome = FinishToolOutput(temporary, output, exit);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        EXPECT_EQ(ReadWavHeader(output).LengthMs(), c.replaced ? 100 : 300);
    }
}

TEST(ClearingPattern, MatchesWavNamesAsTheDesktopsLearnersComeFromDo) {
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"a.wav", true},      {"a.WAV", true},   {"a.Wav", true},     {"a b.wav", true},
        {".wav", true},       {".a.wav", true},  {"a.mp3.wav", true}, {"第1课1.wav", true},
        {"a.wav.mp3", false}, {"a.wave", false}, {"awav", false},     {"a.wa", false},
        {"a.wav ", false},    {"wav", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWavPattern(c.name), c.matches) << c.name;
    }

    test::TempDir dir;
    for (const char* name : {"a.wav", "B.WAV", "c.mp3", "d.wav.txt", ".hidden.wav"}) {
        std::ofstream(dir.File(name)) << "x";
    }
    std::filesystem::create_directories(dir.File("sub.wav/inner"));
    std::ofstream(dir.File("sub.wav/inner.wav")) << "x";
    EXPECT_EQ(
        ListFiles(dir.Path(), MatchesWavPattern),
        (std::vector<std::string>{dir.File(".hidden.wav"), dir.File("a.wav"), dir.File("B.WAV")}));
}

}  // namespace
}  // namespace vorlan
