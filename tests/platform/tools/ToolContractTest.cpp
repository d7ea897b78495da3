// The contract of ToolProcesses as one table of programs, run on both: the
// real processes (each program a shell script in the data folder's Encoder
// folder, found and started as the learner's own tools are) and the fake of
// the Player's tests. Whatever a program does, both end its run alike, so
// that what the Player's tests see on the fake is what the learner gets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "platform/ToolRunner.h"
#include "support/CoreApplication.h"
#include "support/FakeToolProcesses.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using test::FakeToolProcesses;
using test::ToolScript;

// One implementation under test, with a data folder and a folder for the
// files its programs write.
class Rig {
  public:
    // The base part of a rig is built first, so the application object exists before a derived
    // class makes its tools_, which for the real processes need an event loop to report through.
    Rig() { test::EnsureCoreApplication(); }
    virtual ~Rig() = default;
    virtual ToolProcesses& Tools() = 0;
    // Makes `script` the program called `program`, in the Encoder folder.
    virtual void Install(const std::string& program, const ToolScript& script) = 0;
    // Lets the run that was started go to its end.
    virtual void RunToEnd() = 0;

    // As base members, the folders and the lists below outlive the tools_ of either derived class.
    // The real runner is given data.Path(), and both report into the lists up to their own
    // destruction.
    test::TempDir data;
    test::TempDir files;
    std::vector<ToolOutcome> outcomes;
    std::vector<ToolProgress> progress;

  protected:
    // The callbacks hold a bare pointer to this rig, so a rig must stay where it was made. Both
    // derived classes call this from a member initializer, which works because the base members
    // are complete by then.
    ToolReports Reports() {
        return {[this](const ToolProgress& p) { progress.push_back(p); },
                [this](const ToolOutcome& o) { outcomes.push_back(o); }};
    }
};

class FakeRig : public Rig {
  public:
    ToolProcesses& Tools() override { return tools_; }
    // Nothing runs yet: the script is kept under its name until RunToEnd plays it. Installing the
    // same name again replaces the earlier script.
    void Install(const std::string& program, const ToolScript& script) override {
        scripts_[program] = script;
    }
    // Needs a Start before it, since it takes the name from the last command started. A name that
    // was not installed is marked missing here, so the fake ends that run as NotFound, and the
    // empty script that the lookup then creates is not played.
    void RunToEnd() override {
        const std::string program = tools_.started.back().program;
        if (scripts_.count(program) == 0) {
            tools_.missing.insert(program);
        }
        tools_.RunPending(scripts_[program]);
    }

  private:
    FakeToolProcesses tools_{Reports()};
    std::map<std::string, ToolScript> scripts_;
};

class RealRig : public Rig {
  public:
    ToolProcesses& Tools() override { return tools_; }
    // Turns the script into shell commands in the order the contract names them: write the output,
    // print the last words, then exit or die. A part the script leaves out adds no command, so an
    // empty script becomes a bare "exit 0".
    void Install(const std::string& program, const ToolScript& script) override {
        const std::string folder = data.File("Encoder");
        std::filesystem::create_directories(folder);
        std::string text = "#!/bin/sh\n";
        if (script.writes) {
            const std::string bytes = data.File(program + ".bytes");
            // The bytes go to a file of their own and are copied with cat, because a WAV holds
            // zero bytes that shell text cannot carry. They lie in the data folder, not in the
            // folder whose contents the tests compare. If the copy fails the program ends with 99,
            // a code no row of the table expects.
            std::ofstream(bytes, std::ios::binary) << *script.writes;
            // The output is the command's second word.
            text += "cat " + test::ShellQuoted(bytes) + " > \"$2\" || exit 99\n";
        }
        if (!script.lastWords.empty()) {
            text += "echo " + test::ShellQuoted(script.lastWords) + " >&2\n";
        }
        // $$ is the shell's own process id, so the program kills itself with a signal it cannot
        // catch. This comes after the output is written, which makes a crash with a complete WAV
        // in place.
        text +=
            script.crashes ? "kill -KILL $$\n" : "exit " + std::to_string(script.exitCode) + "\n";
        const std::string path = folder + "/" + program;
        // The stream is a temporary and closes at the end of this statement. That matters because
        // the system may refuse to execute a file that is still open for writing.
        std::ofstream(path) << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // Waits for one outcome more than there are now, so it also serves a second run on the same
    // rig. When the bound passes it returns without a word, and the caller's check of the number
    // of outcomes fails.
    void RunToEnd() override {
        const std::size_t before = outcomes.size();
        // A bound for a broken run only; a run here takes milliseconds.
        QElapsedTimer clock;
        clock.start();
        while (outcomes.size() == before && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

  private:
    // data belongs to the base class, so the folder already exists when its path is handed over
    // here.
    ToolRunner tools_{data.Path(), Reports()};
};

using RigMaker = std::unique_ptr<Rig> (*)();

// The parameter is a function that makes a rig, not a rig itself, so each test, and each row of
// the table, can begin with empty folders and no earlier reports.
class ToolContractTest : public ::testing::TestWithParam<RigMaker> {};

// A command as the conversion gives it: the input, then the output.
ToolCommand Command(const Rig& rig, const std::string& program) {
    ToolCommand command;
    command.program = program;
    command.folder = "Encoder";
    command.arguments = {rig.files.File("input.mp3"), rig.files.File("out.wav")};
    // Counted from zero, so 1 is out.wav, the same word that the shell scripts see as "$2".
    command.outputArgument = 1;
    return command;
}

TEST_P(ToolContractTest, ARunEndsAsItsProgramLeftItsOutput) {
    const std::string wav = test::SilentWavBytes(100);
    // The output as it is put in place: with our mark.
    const std::string marked = test::MarkedWavBytes(wav);
    const std::string older = test::SilentWavBytes(300);
    const struct {
        const char* name;
        std::optional<ToolScript> script;  // nothing: no such program
        bool olderCopy;                    // an older copy stands at the output
        ToolEnd end;
        int exitCode;
        const char* detail;
        std::optional<std::string> output;  // what stands at the output afterwards
    } cases[] = {
        {"a WAV and 0", ToolScript{wav, 0, false, {}}, false, ToolEnd::Done, 0, "", marked},
        {"a WAV and 0, over an older copy", ToolScript{wav, 0, false, {}}, true, ToolEnd::Done, 0,
         "", marked},
        {"nothing and 0", ToolScript{std::nullopt, 0, false, {}}, false, ToolEnd::NoOutput, 0, "",
         std::nullopt},
        {"no WAV and 0", ToolScript{"plain text", 0, false, {}}, true, ToolEnd::NoOutput, 0, "",
         older},
        {"a WAV cut short and 0", ToolScript{wav.substr(0, 100), 0, false, {}}, true,
         ToolEnd::NoOutput, 0, "", older},
        {"a WAV and 3", ToolScript{wav, 3, false, "cannot read the input"}, true, ToolEnd::Failed,
         3, "cannot read the input", older},
        {"nothing and 1", ToolScript{std::nullopt, 1, false, "无法打开文件"}, false,
         ToolEnd::Failed, 1, "无法打开文件", std::nullopt},
        {"a WAV and a signal", ToolScript{wav, 0, true, "dying"}, true, ToolEnd::Crashed, 0,
         "dying", older},
        {"no such program", std::nullopt, true, ToolEnd::NotFound, 0, "", older},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Rig> rig = GetParam()();
        if (c.script) {
            rig->Install("tool", *c.script);
        }
        const std::string output = rig->files.File("out.wav");
        if (c.olderCopy) {
            std::ofstream(output, std::ios::binary) << older;
        }
        std::ofstream(rig->files.File("input.mp3"), std::ios::binary) << "ID3";

        rig->Tools().Start(Command(*rig, "tool"));
        EXPECT_TRUE(rig->outcomes.empty()) << "never reported from inside Start";
        rig->RunToEnd();

        ASSERT_EQ(rig->outcomes.size(), 1u);
        EXPECT_EQ(rig->outcomes[0].end, c.end);
        EXPECT_EQ(rig->outcomes[0].exitCode, c.exitCode);
        EXPECT_EQ(rig->outcomes[0].detail, c.detail);
        if (c.output) {
            EXPECT_EQ(test::ReadAll(output), *c.output);
        } else {
            EXPECT_FALSE(std::filesystem::exists(output));
        }
        // No temporary file is left, whatever happened.
        std::vector<std::string> expected{"input.mp3"};
        if (c.output) {
            expected.push_back("out.wav");
        }
        EXPECT_EQ(test::FolderNames(rig->files.Path()), expected);
    }
}

// The installed program would write a good WAV and end with 0, so if the cancel did not hold, the
// older copy would be replaced and an outcome would appear.
TEST_P(ToolContractTest, CancelEndsTheRunWithoutReportOrTemporaryFile) {
    const std::unique_ptr<Rig> rig = GetParam()();
    const std::string older = test::SilentWavBytes(300);
    const std::string output = rig->files.File("out.wav");
    std::ofstream(output, std::ios::binary) << older;
    std::ofstream(rig->files.File("input.mp3"), std::ios::binary) << "ID3";
    rig->Install("tool", ToolScript{test::SilentWavBytes(100), 0, false, {}});

    rig->Tools().Start(Command(*rig, "tool"));
    rig->Tools().Cancel();
    rig->Tools().Cancel();  // twice does no harm
    // Whatever was under way has had its chance to report.
    for (int i = 0; i < 20; ++i) {
        // A late report of the real processes would arrive through the event loop, so events must
        // be run before its absence means anything. The twenty rounds last at least 200 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    EXPECT_TRUE(rig->outcomes.empty());
    EXPECT_EQ(test::ReadAll(output), older);
    EXPECT_EQ(test::FolderNames(rig->files.Path()),
              (std::vector<std::string>{"input.mp3", "out.wav"}));

    // The next run goes as any.
    rig->Tools().Start(Command(*rig, "tool"));
    // The same rig is used again without a new Install, which shows that a cancelled run leaves
    // nothing behind that blocks or spoils the next.
    rig->RunToEnd();
    ASSERT_EQ(rig->outcomes.size(), 1u);
    EXPECT_EQ(rig->outcomes[0].end, ToolEnd::Done);
}

TEST_P(ToolContractTest, AnInputIsReadOnlyAsARegularFileThroughTheLearnersOwnLinks) {
    const struct {
        const char* name;
        const char* put;  // what stands at the input: "link", "others-link", "fifo", "none"
        std::optional<ToolEnd> end;  // nothing: the program runs
        const char* detail;
    } cases[] = {
        {"the learner's own link", "link", std::nullopt, ""},
        {"another account's link", "others-link", ToolEnd::NotRead,
         "“input.wav”是其他用户建立的符号链接，不经由它读写"},
        {"a FIFO", "fifo", ToolEnd::NotRead, "“input.wav”不是普通文件"},
        {"nothing", "none", ToolEnd::NotRead, "无法读取“input.wav”：文件或文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string put = c.put;
        if (put == "others-link" && ::geteuid() != 0) {
            continue;  // giving a link to another account needs root
        }
        const std::unique_ptr<Rig> rig = GetParam()();
        rig->Install("tool", ToolScript{test::SilentWavBytes(100), 0, false, {}});
        const std::string input = rig->files.File("input.wav");
        const std::string target = rig->files.File("target.wav");
        std::ofstream(target, std::ios::binary) << test::SilentWavBytes(300);
        if (put == "link" || put == "others-link") {
            std::filesystem::create_symlink(target, input);
            if (put == "others-link") {
                ASSERT_EQ(::lchown(input.c_str(), 47002, 47002), 0);
            }
        } else if (put == "fifo") {
            ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
        }
        ToolCommand command = Command(*rig, "tool");
        command.arguments[0] = input;
        command.inputArgument = 0;

        rig->Tools().Start(command);
        EXPECT_TRUE(rig->outcomes.empty()) << "never reported from inside Start";
        rig->RunToEnd();

        ASSERT_EQ(rig->outcomes.size(), 1u);
        EXPECT_EQ(rig->outcomes[0].end, c.end.value_or(ToolEnd::Done));
        EXPECT_EQ(rig->outcomes[0].detail, c.detail);
        EXPECT_EQ(std::filesystem::exists(rig->files.File("out.wav")), !c.end.has_value());
        EXPECT_EQ(ReadWavHeader(target).LengthMs(), 300);
    }
}

// A program of the real processes that does `prelude`, then waits until the
// test creates the release file, then does `after`.
class WaitingProgram {
  public:
    WaitingProgram(Rig& rig, const std::string& prelude, const std::string& after = "")
        : release_(rig.files.File("release")) {
        const std::string folder = rig.data.File("Encoder");
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/waiting";
        std::ofstream(path) << "#!/bin/sh\n"
                            << prelude << "\nwhile [ ! -e " << test::ShellQuoted(release_)
                            << " ]; do sleep 0.02; done\n"
                            << after << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    void Release() const { std::ofstream(release_) << "go"; }

  private:
    std::string release_;
};

// Runs events until `done` holds, or a bound for a broken run passes.
template <typename Condition>
void RunEventsUntil(Condition done) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any events run, so one that already holds returns at once.
    // Running out of time is not reported, so callers check the condition again afterwards.
    while (!done() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// What is laid at the names a running program reads and writes leads it
// nowhere: it reads the input opened for it and writes in its private
// folder as opened.
TEST(ToolRunFiles, ARunningProgramReadsAndWritesOnlyItsOwnFiles) {
    RealRig rig;
    const std::string input = rig.files.File("input.wav");
    const std::string secret = rig.files.File("secret.wav");
    const std::string elsewhere = rig.files.File("elsewhere");
    std::ofstream(input, std::ios::binary) << test::SilentWavBytes(100);
    std::ofstream(secret, std::ios::binary) << test::SilentWavBytes(900);
    std::filesystem::create_directory(elsewhere);
    const WaitingProgram program(rig, "", "cat \"$1\" > \"$2\"");
    ToolCommand command = Command(rig, "waiting");
    command.arguments[0] = input;
    command.inputArgument = 0;
    rig.Tools().Start(command);
    RunEventsUntil([&] { return !rig.progress.empty(); });

    // The input becomes a link to another file; the private folder is moved
    // away and a link to another folder laid at its name.
    std::filesystem::remove(input);
    std::filesystem::create_symlink(secret, input);
    for (const std::string& name : test::FolderNames(rig.files.Path())) {
        if (name.starts_with(".out.wav.vorlan-tmp-")) {
            std::filesystem::rename(rig.files.File(name), rig.files.File("moved"));
            std::filesystem::create_directory_symlink(elsewhere, rig.files.File(name));
        }
    }
    ASSERT_TRUE(std::filesystem::exists(rig.files.File("moved")));
    program.Release();
    RunEventsUntil([&] { return !rig.outcomes.empty(); });

    ASSERT_EQ(rig.outcomes.size(), 1u);
    EXPECT_EQ(rig.outcomes[0].end, ToolEnd::Done);
    EXPECT_EQ(test::ReadAll(rig.files.File("out.wav")),
              test::MarkedWavBytes(test::SilentWavBytes(100)));
    EXPECT_TRUE(test::FolderNames(elsewhere).empty());
    EXPECT_EQ(test::ReadAll(secret), test::SilentWavBytes(900));
}

// The real runner alone is tested here, since the fake reports progress when a test tells it to.
// The frames 3/4 give 75, and 3000 of 12000 bytes give 25. Against an expected 1000 bytes, 3000
// would be 300 percent, and 99 is reported. The frame line ends without a newline, so it has to be
// read while unfinished.
TEST(ToolProgress, ReadFromTheProgramsWordsElseFromTheOutputsSize) {
    const struct {
        const char* name;
        const char* prelude;  // "$2" is the output
        std::uint64_t expectedBytes;
        int percent;
    } cases[] = {
        {"LAME's frames", "printf '\\rFrame#     3/4   128 kbps' >&2", 0, 75},
        {"a percentage", "echo 'a.flac: 40% complete'", 0, 40},
        {"the output's size", "head -c 3000 /dev/zero > \"$2\"", 12000, 25},
        {"the size never reaches 100 before the end", "head -c 3000 /dev/zero > \"$2\"", 1000, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealRig rig;
        const WaitingProgram program(rig, c.prelude);
        ToolCommand command = Command(rig, "waiting");
        command.expectedBytes = c.expectedBytes;
        rig.Tools().Start(command);
        // Reports with a negative percent, meaning not known yet, are passed over.
        RunEventsUntil([&] { return !rig.progress.empty() && rig.progress.back().percent >= 0; });
        ASSERT_FALSE(rig.progress.empty());
        EXPECT_EQ(rig.progress.back().percent, c.percent);
        program.Release();
        RunEventsUntil([&] { return !rig.outcomes.empty(); });
        ASSERT_EQ(rig.outcomes.size(), 1u);
        // The program ends with 0, but it wrote nothing or plain zeros, and neither is a WAV.
        EXPECT_EQ(rig.outcomes[0].end, ToolEnd::NoOutput);
    }
}

// A program that prints without pause (20 MB of progress lines, then its
// last one): what it printed last is its progress, and it is reported on the
// progress clock, not once for every piece of output.
TEST(ToolProgress, AProgramPrintingWithoutPauseIsReadForItsLastLine) {
    RealRig rig;
    const WaitingProgram program(rig,
                                 "yes 'Frame#     1/4   128 kbps' | head -c 20000000 >&2\n"
                                 "printf '\\rFrame#     3/4   128 kbps' >&2");
    QElapsedTimer clock;
    clock.start();
    rig.Tools().Start(Command(rig, "waiting"));
    RunEventsUntil([&] { return !rig.progress.empty() && rig.progress.back().percent == 75; });
    ASSERT_FALSE(rig.progress.empty());
    EXPECT_EQ(rig.progress.back().percent, 75);
    EXPECT_LE(rig.progress.size(),
              static_cast<std::size_t>(clock.elapsed() / ToolRunner::kProgressIntervalMs + 1));
    program.Release();
    RunEventsUntil([&] { return !rig.outcomes.empty(); });
    ASSERT_EQ(rig.outcomes.size(), 1u);
    EXPECT_EQ(rig.outcomes[0].end, ToolEnd::NoOutput);
}

TEST(ToolProgress, AProgramThatSaysNothingStillShowsItIsAlive) {
    RealRig rig;
    const WaitingProgram program(rig, "");
    rig.Tools().Start(Command(rig, "waiting"));
    // Waiting for a full second shows that reports come as time passes, without a word or a byte
    // from the program.
    RunEventsUntil(
        [&] { return !rig.progress.empty() && rig.progress.back().elapsedSeconds >= 1; });
    ASSERT_FALSE(rig.progress.empty());
    EXPECT_EQ(rig.progress.back().percent, -1);
    EXPECT_GE(rig.progress.back().elapsedSeconds, 1);
    program.Release();
    RunEventsUntil([&] { return !rig.outcomes.empty(); });
    EXPECT_EQ(rig.outcomes.size(), 1u);
}

TEST(ToolCancel, EndsTheProgramAndWhatItStarted) {
    RealRig rig;
    const std::string pids = rig.files.File("pids");
    // The process ids are written last, so once they can be read the partial output exists and the
    // child has been started. Release is not called in this test, so the shell can end only
    // through Cancel.
    const WaitingProgram program(
        rig,
        "head -c 5000 /dev/zero > \"$2\"\nsleep 300 &\necho $$ $! > " + test::ShellQuoted(pids));
    rig.Tools().Start(Command(rig, "waiting"));
    RunEventsUntil([&] {
        std::ifstream file(pids);
        std::string a;
        std::string b;
        // The file may exist before its line is written, so both words must be readable before the
        // wait ends.
        return static_cast<bool>(file >> a >> b);
    });
    std::ifstream file(pids);
    std::string shell;
    std::string child;
    ASSERT_TRUE(file >> shell >> child);
    // Both must be seen running first, or finding them gone after the cancel would prove nothing.
    ASSERT_TRUE(test::ProcessRunning(shell));
    ASSERT_TRUE(test::ProcessRunning(child));

    rig.Tools().Cancel();

    // The shell must be gone when Cancel returns. Its child gets some time below, because it is
    // not the test's own child and another process has to collect it.
    EXPECT_FALSE(test::ProcessRunning(shell));
    RunEventsUntil([&] { return !test::ProcessRunning(child); });
    EXPECT_FALSE(test::ProcessRunning(child));
    EXPECT_EQ(test::FolderNames(rig.files.Path()), std::vector<std::string>{"pids"})
        << "no temporary file";
    EXPECT_TRUE(rig.outcomes.empty());
}

// The real processes' failures told in the learner's words: a lesson folder
// that cannot be written, a disk that fills up while the program writes, and
// a program that speaks GBK.
TEST(ToolFailures, EachSaysWhatWentWrong) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a read-only or a full file system needs root";
    }
    const struct {
        const char* name;
        unsigned long mountFlags;
        const char* mountOptions;  // nullptr: the test's own folder
        ToolScript script;
        ToolEnd end;
        const char* detail;
    } cases[] = {
        {"a read-only lesson folder", MS_RDONLY, "size=1m",
         ToolScript{test::SilentWavBytes(100), 0, false, {}}, ToolEnd::NotWritten,
         "课文所在文件夹不可写入"},
        {"the disk fills up while decoding", 0, "size=64k",
         ToolScript{test::SilentWavBytes(10000), 0, false, {}}, ToolEnd::NotWritten, "磁盘已满"},
        {"a program that speaks GBK", 0, nullptr,
         ToolScript{std::nullopt, 1, false, "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE"},
         ToolEnd::Failed, "无法打开文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealRig rig;
        const std::string folder = rig.files.File("lessons");
        std::filesystem::create_directory(folder);
        if (c.mountOptions != nullptr &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", c.mountFlags, c.mountOptions) != 0) {
            GTEST_SKIP() << "cannot mount here";
        }
        rig.Install("tool", c.script);
        std::ofstream(rig.files.File("input.mp3"), std::ios::binary) << "ID3";
        ToolCommand command = Command(rig, "tool");
        command.arguments[1] = folder + "/out.wav";

        rig.Tools().Start(command);
        rig.RunToEnd();

        ASSERT_EQ(rig.outcomes.size(), 1u);
        EXPECT_EQ(rig.outcomes[0].end, c.end);
        EXPECT_EQ(rig.outcomes[0].detail, c.detail);
        EXPECT_TRUE(test::FolderNames(folder).empty()) << "nothing left behind";
        if (c.mountOptions != nullptr) {
            ::umount2(folder.c_str(), MNT_DETACH);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, ToolContractTest,
                         ::testing::Values(
                             +[]() -> std::unique_ptr<Rig> { return std::make_unique<FakeRig>(); },
                             +[]() -> std::unique_ptr<Rig> { return std::make_unique<RealRig>(); }),
                         [](const ::testing::TestParamInfo<RigMaker>& info) {
                             // The index follows the order of the makers above, so the two must be
                             // changed together.
                             return info.index == 0 ? std::string("Fake")
                                                    : std::string("Processes");
                         });

}  // namespace
}  // namespace vorlan
