// The conversion's commands and the checks made before anything is written:
// which decoder takes a file, the argument lists the programs get, when a
// conversion is refused, what the learner is told when a program fails, how
// a program's progress is read, the files of a run, and the copies 清除
// finds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/speed/ConversionPlan.h"
#include "core/speed/ConvertedCopies.h"
#include "support/FakeToolProcesses.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using Words = std::vector<std::string>;

// The part after the last dot of the file name decides, with case ignored. So "a.ogg.mp3" goes to
// lame while "a.mp3.ogg" gets no decoder. A dot in a folder name does not count ("/m.flac/a"), nor
// does a name that merely reads "mp3". WAV has no decoder either, and the empty path must give
// nullptr like the rest.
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

// The two paths hold spaces, quotes, a dollar sign, a newline and non-ASCII letters. If a list
// were ever joined into a shell line or split at blanks, these words would come apart and the
// comparison would fail.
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
        // The index into the arguments at which the path to be written stands. It differs by
        // program: lame's list is "--decode", source, WAV, so 2, while faad's is "-o", WAV,
        // source, so 1. Output() must return the word at that index, and a reordered list
        // therefore needs its index changed with it.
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
        // An empty package, as for mac, means there is none to suggest; ToolFailureText then
        // leaves out the advice to install one and names just the folder.
        EXPECT_EQ(command.package, c.package);
        EXPECT_EQ(command.arguments, c.arguments);
        EXPECT_EQ(command.outputArgument, c.output);
        EXPECT_EQ(command.Output(), w);
    }

    // The tempo text comes with a leading blank, as TempoArgumentText makes it, and the blank must
    // be gone from the argument list. Without a shell to split words, " -tempo=30" would reach the
    // program as a word that starts with a space and not with a dash.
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
    // This has to stop the test before the loop: the loop runs to the length of kSpeedTable, so a
    // row added there without its text here would read past the end of expected.
    ASSERT_EQ(std::size(expected), std::size(kSpeedTable));
    for (std::size_t i = 0; i < std::size(kSpeedTable); ++i) {
        EXPECT_EQ(TempoArgumentText(kSpeedTable[i]), expected[i]) << kSpeedTable[i].speedText;
    }
    // The tempo changer's output lasts 1 / (1 + N/100) of its input.
    EXPECT_EQ(TempoOutputBytes(1300, *FindSpeed("+30")), 1000u);
    // The row named "-100" has a tempo of -67, so 330 bytes become 330 / 0.33 = 1000. Taking the
    // name for the tempo would make the divisor 1 - 1 = 0. The row "+30" gives 1300 / 1.3 = 1000
    // and the row "-50" gives 500 / 0.5 = 1000.
    EXPECT_EQ(TempoOutputBytes(330, *FindSpeed("-100")), 1000u);
    EXPECT_EQ(TempoOutputBytes(500, *FindSpeed("-50")), 1000u);
}

// The files a plan is checked against, in a folder of the test's own.
struct PlanFiles {
    test::TempDir dir;
    // Returns the full path of the file it wrote. The stream is a temporary that is destroyed at
    // the end of its statement, so the bytes are flushed and the file is closed before a plan
    // looks at it.
    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    }
};

TEST(PlanConversion, DecodesUnlessAPlayableCopyIsThereAndRefusesToOverwriteTheLearnersFiles) {
    const std::string wav = test::SilentWavBytes(100);
    // Cut after 60 bytes, the file is still recognised as a WAV but cannot be played. The plan has
    // to tell this from a file that is no WAV at all, as the two get different refusals.
    const std::string brokenWav = wav.substr(0, 60);
    const struct {
        const char* name;
        const char* source;
        const char* decoded;
        const char* converted;
        // What stands in the folder beforehand is what separates most cases. Take "a.mp3.ogg",
        // whose derived name is "a.wav.ogg": with nothing there, the refusal is that .ogg cannot
        // be decoded; with a playable WAV there, no decoder is needed and the plan is refused for
        // the name instead.
        std::vector<std::pair<const char*, std::string>> files;  // made before planning
        // Null both when a playable decoded copy makes decoding needless and when the plan is
        // refused, so a refusal comes without a decode command. The refusal text tells the two
        // apart.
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
        {"a broken WAV at the decoded path is the learner's",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a.wav", brokenWav}},
         nullptr,
         "a.wav 不是本程序生成的变速文件（它是无法播放的WAV文件：编码不受支持或文件不完整），"
         "不会覆盖它；请把它改名或移走后再变速"},
        {"an earlier speed copy of ours is replaced",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a1.wav", test::OurCopyBytes(100)}},
         "lame",
         ""},
        {"a playable WAV of the learner's at the speed copy's path",
         "a.mp3",
         "a.wav",
         "a1.wav",
         {{"a.mp3", "ID3"}, {"a1.wav", wav}},
         nullptr,
         "a1.wav 不是本程序生成的变速文件（它是另有来源的WAV文件），不会覆盖它；"
         "请把它改名或移走后再变速"},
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
        // Made anew for each case, so that a copy left by one case cannot count as an existing
        // file in the next.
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
            // The decoder writes to the decoded path, not to the speed copy's path; the tempo
            // changer reads that file afterwards.
            EXPECT_EQ(plan.decode->Output(), files.dir.File(c.decoded));
        }
    }
}

// A folder named a1.wav gets the same refusal as a file that is no WAV, and it comes at planning
// time, before lame would have spent time on the lesson.
TEST(PlanConversion, AFolderAtACopysPathIsNeverWrittenOver) {
    PlanFiles files;
    files.Put("a.mp3", "ID3");
    std::filesystem::create_directory(files.dir.File("a1.wav"));
    EXPECT_EQ(
        PlanConversion(files.dir.File("a.mp3"), files.dir.File("a.wav"), files.dir.File("a1.wav"))
            .refusal,
        "a1.wav 已存在且不是WAV文件，不会覆盖它");
}

TEST(PlanConversion, ACopysPathIsFollowedOnlyThroughTheLearnersOwnLinks) {
    const struct {
        const char* name;
        const char* linked;  // the copy's name that is a link to a playable WAV
        bool others;         // the link is another account's
        // A link at a.wav leads to a playable WAV, which is used, so nothing is decoded. With the
        // link at a1.wav there is no a.wav yet, so decoding is still needed. Refused plans have no
        // decoding in either place.
        bool decodes;
        const char* refusal;
    } cases[] = {
        {"the learner's own link at the decoded copy is used", "a.wav", false, false, ""},
        {"the learner's own link at the speed copy", "a1.wav", false, true, ""},
        {"another account's link at the decoded copy", "a.wav", true, false,
         "“a.wav”是其他用户建立的符号链接，不经由它读写"},
        {"another account's link at the speed copy", "a1.wav", true, false,
         "“a1.wav”是其他用户建立的符号链接，不经由它读写"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root, the two cases with another account's link are passed over silently, so a
        // run as an ordinary user says nothing about them.
        if (c.others && ::geteuid() != 0) {
            continue;  // giving a link to another account needs root
        }
        PlanFiles files;
        files.Put("a.mp3", "ID3");
        // The file behind the link carries the bytes of one of our own copies, which would be
        // accepted at either path. A refusal can therefore come only from who owns the link, not
        // from what it leads to.
        const std::string recording = files.Put("recording.wav", test::OurCopyBytes(100));
        std::filesystem::create_symlink(recording, files.dir.File(c.linked));
        if (c.others) {
            // lchown changes the owner of the link itself; chown would follow it and give away the
            // recording, leaving the link the learner's own.
            ASSERT_EQ(::lchown(files.dir.File(c.linked).c_str(), 47002, 47002), 0);
        }
        const ConversionPlan plan = PlanConversion(files.dir.File("a.mp3"), files.dir.File("a.wav"),
                                                   files.dir.File("a1.wav"));
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.decode.has_value(), c.decodes);
    }
}

// The wording depends on how the run ended. NotFound gives advice built from the command's package
// and folder. Failed shows the exit code, and adds a colon and the detail just when there is a
// detail. NotWritten names the output without its folder. NotRead passes the detail on unchanged,
// since that is already a whole sentence. Done gives an empty text.
TEST(ToolFailureText, NamesTheStepTheProgramAndWhy) {
    ToolCommand lame = DecodeCommand(*DecoderFor("a.mp3"), "/m/a.mp3", "/m/a.wav");
    ToolCommand mac = DecodeCommand(*DecoderFor("a.ape"), "/m/a.ape", "/m/a.wav");
    ToolCommand tempo = TempoCommand("/m/a.wav", "/m/a1.wav", " -tempo=30");
    const struct {
        const char* step;
        // Points at the commands declared above, which must outlive the table.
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
        {"变速",
         &tempo,
         {ToolEnd::NotRead, 0, "“a.wav”是其他用户建立的符号链接，不经由它读写"},
         "“a.wav”是其他用户建立的符号链接，不经由它读写"},
        {"变速", &tempo, {ToolEnd::Done, 0, {}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolFailureText(c.step, *c.command, c.outcome), c.text);
    }
}

// Two forms are understood, "Frame# n/m" and "n%", and the one that stands last in the output
// wins, whichever form it has: "1/4 then 80%" gives 80, "80% then 3/4" gives 75. An unfinished
// piece at the end is passed over, so after "1149/2298" the fragment "Frame#  17" still gives 50.
TEST(ToolPercent, ReadsTheLastProgressAProgramPrinted) {
    const struct {
        std::string output;
        // -1 means that no progress has been found, which is not the same as 0: frame 2 of 2298 is
        // 0.09 percent and gives 0. A total of zero gives -1 and no division, and "250%" is held
        // to 100.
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

// A command whose program reads `input` and writes `output`, as the tempo
// changer's.
ToolCommand ReadingCommand(const std::string& input, const std::string& output) {
    ToolCommand command;
    command.program = "tool";
    command.arguments = {input, output, "-x"};
    // Marks the word that ToolRunFiles opens itself and replaces by the open descriptor. A
    // decoder's command does not have its input opened this way, and Input() is then -1.
    command.inputArgument = 0;
    command.outputArgument = 1;
    return command;
}

// Writes `bytes` as the program would: the output's name in the private
// folder.
void WriteAsTheProgram(const ToolRunFiles& files, const std::string& bytes) {
    // Opening relative to the folder's descriptor reaches the private folder without needing its
    // path. O_EXCL makes the call fail if the name is already taken, so the helper also shows that
    // the folder starts without an output in it.
    const int fd = ::openat(files.PrivateFolder(), files.OutputName().c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A failed ASSERT returns from this helper and not from the test that called it; the test is
    // marked as failed but runs on.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(ToolRunFiles, APrivateFolderBesideTheOutputForTheRunOnly) {
    test::TempDir dir;
    const std::string input = dir.File("lesson 1.wav");
    std::ofstream(input, std::ios::binary) << test::SilentWavBytes(100);
    // The leading dash is deliberate: handed over bare, this name would look like an option to the
    // program.
    const std::string output = dir.File("-lesson 11.wav");
    {
        const ToolRunFiles first(ReadingCommand(input, output));
        // A second run for the same output, alive at the same time as the first. Each needs a
        // private folder of its own, or the two programs would write to one file.
        const ToolRunFiles second(ReadingCommand(input, output));
        ASSERT_FALSE(first.Failure().has_value());
        ASSERT_FALSE(second.Failure().has_value());
        const std::vector<std::string> names = test::FolderNames(dir.Path());
        ASSERT_EQ(names.size(), 3u) << "two private folders and the input";
        // The private folders' names start with a dot, which sorts before the "l" of the input, so
        // they are the first two. The output is not among the three names: nothing appears at its
        // path until Finish puts it there.
        for (const std::string& name : {names[0], names[1]}) {
            EXPECT_TRUE(name.starts_with(".-lesson 11.wav.vorlan-tmp-")) << name;
            struct stat st {};
            ASSERT_EQ(::lstat(dir.File(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // The mask takes in the set-id and sticky bits too, so the mode must be exactly 0700:
            // no other account can enter the folder or put anything in it.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        // The input as the open file, the output by its name, no option.
        const std::vector<std::string> arguments = first.Arguments();
        EXPECT_EQ(arguments[0], "/dev/fd/" + std::to_string(first.Input()));
        // The "./" keeps a name with a leading dash from being read as an option. As the name is
        // relative, the program has to be started with the private folder as its working folder.
        EXPECT_EQ(arguments[1], "./-lesson 11.wav");
        EXPECT_EQ(arguments[2], "-x");
        EXPECT_EQ(first.OutputName(), "-lesson 11.wav");
        WriteAsTheProgram(first, "half a WAV");
        // "half a WAV" is ten characters. The count follows the file in the private folder while
        // it is being written, and is no sign that the file is complete.
        EXPECT_EQ(first.WrittenBytes(), 10u);
    }
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"lesson 1.wav"})
        << "the private folders go with what was written there";
}

TEST(ToolRunFiles, TheProgramReadsTheFileOpenedForItWhateverIsPutAtThePathSince) {
    test::TempDir dir;
    const std::string input = dir.File("a.wav");
    const std::string other = dir.File("private.wav");
    std::ofstream(input, std::ios::binary) << "the decoded copy";
    std::ofstream(other, std::ios::binary) << "the learner's recording";
    const ToolRunFiles files(ReadingCommand(input, dir.File("a1.wav")));
    ASSERT_FALSE(files.Failure().has_value());

    std::filesystem::remove(input);
    // The path now leads to another file, while the descriptor opened by the constructor still
    // holds the first one, whose contents outlive the removal of its name. Handing the program the
    // path and not the descriptor would make it read the learner's recording.
    std::filesystem::create_symlink(other, input);

    EXPECT_EQ(test::ReadAll(files.Arguments()[0]), "the decoded copy");
}

TEST(ToolRunFiles, FinishPutsOnlyAPlayableWavOfACleanExitInPlace) {
    const std::string wav = test::SilentWavBytes(100);
    // 300 ms against the 100 ms of the new WAV, so the length alone shows afterwards which of the
    // two stands at the output.
    const std::string older = test::SilentWavBytes(300);
    // The program's outcome as plain values: the table holds no strings of
    // its own (GCC 12 at -O3 takes their clean-up for a read of unset ones).
    const struct {
        const char* name;
        ToolEnd exitEnd;
        int exitCode;
        const char* exitDetail;
        // What the program leaves in the private folder; nullopt means that it wrote no file at
        // all.
        std::optional<std::string> written;
        // Finish can turn a clean exit into NoOutput when the file is missing or cannot be played,
        // but a failure or a crash keeps its own end even though a whole WAV was written.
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
        // These are the plain silent bytes that PlanConversion refuses at a speed copy's path, yet
        // Finish replaces them. Whose file stands at the output is thus a question for the plan,
        // which has to be made before a run is set up.
        std::ofstream(output, std::ios::binary) << older;
        std::ofstream(dir.File("a.mp3"), std::ios::binary) << "ID3";
        ToolOutcome outcome;
        {
            ToolRunFiles files(DecodeCommand(*DecoderFor("a.mp3"), dir.File("a.mp3"), output));
            ASSERT_FALSE(files.Failure().has_value());
            EXPECT_EQ(files.Input(), -1) << "a decoder opens the lesson itself";
            if (c.written) {
                WriteAsTheProgram(files, *c.written);
            }
            outcome = files.Finish(ToolOutcome{c.exitEnd, c.exitCode, c.exitDetail});
        }
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(ReadWavHeader(output).LengthMs(), c.replaced ? 100 : 300);
        // Checked after the inner block, because the private folder is removed when ToolRunFiles
        // is destroyed. Neither a rejected output nor the folder may be left behind.
        EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.mp3", "a1.wav"}));
    }
}

// What stands at the input or the output: links are followed only when the
// learner may follow them, and only regular files are read or replaced.
TEST(ToolRunFiles, OnlyTheLearnersOwnLinksAreFollowed) {
    const std::string wav = test::SilentWavBytes(100);
    const struct {
        const char* name;
        const char* at;   // "input" or "output"
        const char* put;  // what stands there: "link", "others-link", "folder", "fifo", "none"
        bool needsRoot;   // giving a link to another account needs root
        // The failure expected from the constructor, before any program is started. nullopt means
        // that the run goes ahead and Finish must succeed.
        std::optional<ToolEnd> failure;
        const char* detail;
    } cases[] = {
        {"the learner's own link to the output", "output", "link", false, std::nullopt, ""},
        {"the learner's own link to the input", "input", "link", false, std::nullopt, ""},
        {"another account's link at the output", "output", "others-link", true, ToolEnd::NotWritten,
         "“a1.wav”是其他用户建立的符号链接，不经由它读写"},
        {"another account's link at the input", "input", "others-link", true, ToolEnd::NotRead,
         "“a.wav”是其他用户建立的符号链接，不经由它读写"},
        {"a folder at the input", "input", "folder", false, ToolEnd::NotRead,
         "“a.wav”不是普通文件"},
        {"a FIFO at the input", "input", "fifo", false, ToolEnd::NotRead, "“a.wav”不是普通文件"},
        {"no input", "input", "none", false, ToolEnd::NotRead,
         "无法读取“a.wav”：文件或文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        test::TempDir dir;
        const std::string elsewhere = dir.File("elsewhere.wav");
        std::ofstream(elsewhere, std::ios::binary) << wav;
        const std::string input = dir.File("a.wav");
        const std::string output = dir.File("a1.wav");
        const std::string at = std::string(c.at) == "input" ? input : output;
        // A case about the output needs an ordinary input, or the run would fail for the input
        // first. In a case about the input, nothing is put at the output. For "none", no branch
        // below applies and the input stays missing.
        if (std::string(c.at) == "output") {
            std::ofstream(input, std::ios::binary) << wav;
        }
        const std::string put = c.put;
        if (put == "link" || put == "others-link") {
            std::filesystem::create_symlink(elsewhere, at);
            if (put == "others-link") {
                ASSERT_EQ(::lchown(at.c_str(), 47002, 47002), 0);
            }
        } else if (put == "folder") {
            std::filesystem::create_directory(at);
        } else if (put == "fifo") {
            // Opening a FIFO to read normally waits until somebody opens it to write. Nobody does
            // here, so a constructor that simply opened its input would hang the test and never
            // report a failure.
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        }

        ToolOutcome outcome;
        {
            ToolRunFiles files(ReadingCommand(input, output));
            if (c.failure) {
                ASSERT_TRUE(files.Failure().has_value());
                EXPECT_EQ(files.Failure()->end, *c.failure);
                EXPECT_EQ(files.Failure()->detail, c.detail);
                EXPECT_EQ(test::ReadAll(elsewhere), wav) << "nothing written behind the link";
                // Leaves the block as well, which destroys the run; Finish is not called for a run
                // that could not be set up.
                continue;
            }
            ASSERT_FALSE(files.Failure().has_value());
            EXPECT_EQ(test::ReadAll(files.Arguments()[0]), wav);
            // 200 ms, unlike the 100 ms of the file in place, so that the length tells a replaced
            // file from an untouched one.
            WriteAsTheProgram(files, test::SilentWavBytes(200));
            outcome = files.Finish({ToolEnd::Done, 0, {}});
        }
        EXPECT_EQ(outcome.end, ToolEnd::Done);
        if (std::string(c.at) == "output") {
            EXPECT_TRUE(std::filesystem::is_symlink(output)) << "the link stays";
            // The new file goes to where the link leads. Replacing the name a1.wav itself would
            // turn the learner's link into a plain file and leave the file it led to out of date.
            EXPECT_EQ(ReadWavHeader(elsewhere).LengthMs(), 200) << "its file is replaced";
        } else {
            EXPECT_EQ(ReadWavHeader(output).LengthMs(), 200);
        }
    }
}

// A link of the learner's own that is there at the start is followed, but the same kind of link
// laid while the program runs is not. Finish looks at the output again before it replaces
// anything, and reports NotWritten if something other than a regular file has appeared there.
TEST(ToolRunFiles, AnythingButAFileAtTheOutputSinceTheStartStays) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link laid since" : "a folder made since");
        test::TempDir dir;
        const std::string elsewhere = dir.File("thesis.txt");
        std::ofstream(elsewhere) << "my thesis";
        std::ofstream(dir.File("a.wav"), std::ios::binary) << test::SilentWavBytes(100);
        const std::string output = dir.File("a1.wav");
        ToolOutcome outcome;
        {
            ToolRunFiles files(ReadingCommand(dir.File("a.wav"), output));
            ASSERT_FALSE(files.Failure().has_value());
            WriteAsTheProgram(files, test::SilentWavBytes(200));
            if (link) {
                std::filesystem::create_symlink(elsewhere, output);
            } else {
                std::filesystem::create_directory(output);
            }
            outcome = files.Finish({ToolEnd::Done, 0, {}});
        }
        EXPECT_EQ(outcome.end, ToolEnd::NotWritten);
        EXPECT_EQ(outcome.detail, "“a1.wav”不是普通文件，不能替换");
        EXPECT_EQ(test::ReadAll(elsewhere), "my thesis");
        EXPECT_EQ(link, std::filesystem::is_symlink(output));
        // The program's good WAV is given up together with the private folder; it is not left
        // under some other name.
        EXPECT_EQ(test::FolderNames(dir.Path()),
                  (std::vector<std::string>{"a.wav", "a1.wav", "thesis.txt"}));
    }
}

// 清除's list: the copies our naming rule derives from the folder's lessons.
TEST(ConvertedCopies, OnlyTheCopiesDerivedFromTheFoldersLessons) {
    test::TempDir dir;
    // In this group names decide. Files ending in ".wav" all hold the bytes of a copy of ours, so
    // my-own-recording.wav and lesson2.wav are kept out only because no lesson here derives them.
    // "lesson 1.mp3" derives lesson1.wav and, for the speed copy, lesson11.wav: the space goes and
    // a 1 is added. song.wav stays, as .ogg is no lesson the decoders take.
    for (const char* name :
         {"lesson 1.mp3", "lesson1.wav", "lesson11.wav", "Unit2.FLAC", "Unit2.wav", "Unit21.wav",
          "talk.m4a", "talk1.wav", "book.APE", "book.wav", "my-own-recording.wav", "OTHER.WAV",
          "lesson2.wav", "notes.txt", ".x.vorlan-tmp-abc123.wav", "song.ogg", "song.wav"}) {
        std::ofstream(dir.File(name), std::ios::binary)
            << (std::string_view(name).ends_with(".wav") ? test::OurCopyBytes(100) : "x");
    }
    // The learner's own WAV files at copies' names stay.
    for (const char* name : {"own.mp3", "own.wav", "own1.wav", "mine.flac", "mine1.wav"}) {
        // Here contents decide: the names are ones that own.mp3 and mine.flac derive, but the
        // bytes are not those of our copies, so none of the three WAV files may be listed.
        std::ofstream(dir.File(name), std::ios::binary)
            << (std::string_view(name) == "own.wav"
                    ? test::LearnersWavBytes(test::LearnersWav::MuLaw)
                    : test::SilentWavBytes(700));
    }
    // A folder or a link at a copy's name is no copy.
    std::filesystem::create_directory(dir.File("clip.mp3"));
    std::filesystem::create_directory(dir.File("clip.wav"));
    std::ofstream(dir.File("x.mp3")) << "x";
    // The link leads to a file with the bytes of one of our copies and has a name x.mp3 derives,
    // so a check that followed links would list it.
    std::filesystem::create_symlink(dir.File("my-own-recording.wav"), dir.File("x.wav"));

    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The expected order ignores case: Unit2.wav comes after talk1.wav, while a plain byte
    // comparison would put the capital U first.
    EXPECT_EQ(ConvertedCopiesIn(folder),
              (std::vector<std::string>{"book.wav", "lesson1.wav", "lesson11.wav", "talk1.wav",
                                        "Unit2.wav", "Unit21.wav"}));
    std::string why;
    EXPECT_TRUE(RemoveConvertedCopy(folder, "lesson1.wav", &why));
    EXPECT_FALSE(std::filesystem::exists(dir.File("lesson1.wav")));
    // A copy that has vanished since the list was made counts as removed, because the wanted state
    // is reached.
    EXPECT_TRUE(RemoveConvertedCopy(folder, "lesson1.wav", &why)) << "gone already";
    // Removal checks the file once more and does not rely on the list, since something else may
    // stand at the name by then. The link is refused, and the recording it leads to stays.
    EXPECT_FALSE(RemoveConvertedCopy(folder, "x.wav", &why));
    EXPECT_EQ(why, "已不是普通文件");
    EXPECT_TRUE(std::filesystem::exists(dir.File("my-own-recording.wav")));
    ::close(folder);
}

TEST(ConvertedCopies, OnlyTheFolderTheLessonWasLoadedFromIsOpened) {
    test::TempDir dir;
    const std::string lessons = dir.File("lessons");
    std::filesystem::create_directory(lessons);
    // The identity is taken once, as at loading, and each later opening is compared with it. It
    // belongs to the folder and not to the spelling of the path, so trailing slashes make no
    // difference.
    const std::optional<FolderId> id = FolderIdOf(lessons + "/");
    ASSERT_TRUE(id.has_value());
    std::string why;
    for (const std::string& path : {lessons, lessons + "/", lessons + "//"}) {
        const int fd = OpenSameFolder(path, *id, &why);
        EXPECT_GE(fd, 0) << path;
        ::close(fd);
    }
    // The learner's own link to it leads there.
    std::filesystem::create_directory_symlink(lessons, dir.File("link"));
    const int linked = OpenSameFolder(dir.File("link/"), *id, &why);
    EXPECT_GE(linked, 0);
    ::close(linked);

    // Another folder put in its place is not it.
    std::filesystem::rename(lessons, dir.File("old"));
    std::filesystem::create_directory(lessons);
    EXPECT_EQ(OpenSameFolder(lessons + "/", *id, &why), -1);
    EXPECT_EQ(why, "这已不是载入课程时的那个文件夹");
    std::filesystem::remove(lessons);
    // With nothing at the path, opening itself fails, and the reason given differs from that for a
    // folder that was exchanged. Both return -1, so there is no descriptor to close.
    EXPECT_EQ(OpenSameFolder(lessons + "/", *id, &why), -1);
    EXPECT_EQ(why, "无法打开文件夹：文件或文件夹不存在");
}

}  // namespace
}  // namespace vorlan
