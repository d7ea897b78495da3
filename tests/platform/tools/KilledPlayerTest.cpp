// A player killed with SIGKILL while a conversion's program runs or a lesson
// is decoded for its pauses: its program dies with it, and what it was
// writing is left nowhere for ever. The "player" is a process of the test's
// own that runs the real ToolRunner or DecodeSound, killed from outside; the
// next start's tidying then removes the leftovers of ours, and only those.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/speed/ConversionPlan.h"
#include "core/speed/ToolProcesses.h"
#include "platform/SoundDecoder.h"
#include "platform/ToolRunner.h"
#include "support/CoreApplication.h"
#include "support/FakeToolProcesses.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

namespace fs = std::filesystem;

// Waits up to `ms` for `done`.
template <typename Done>
bool WaitFor(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts a process that does `work` and never ends by itself; its pid.
template <typename Work>
pid_t StartPlayer(Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    return pid;
}

// A program's first act: part of its output, which the run names "./NAME".
constexpr const char* kWritePart =
    "for a; do case \"$a\" in ./*) printf 'RIFF part' > \"$a\";; esac; done\n";

// Whether the process `pid` has a file open whose name starts with `prefix`.
bool HasFileOpen(pid_t pid, const std::string& prefix) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error).filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

void KillPlayer(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(KilledPlayer, ItsProgramDiesWithItAndTheNextStartRemovesItsFolder) {
    test::EnsureCoreApplication();
    const struct {
        const char* step;
        const char* program;
        const char* folder;
    } cases[] = {
        {"decoding", "lame", "Encoder"},
        {"the tempo change", "soundstretch", "soundstretch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        test::TempDir data;
        test::TempDir lessons;
        const std::string pidFile = data.File("tool.pid");
        // A slow program that writes part of its output, then waits: the
        // same process all along (exec), as lame and soundstretch are.
        fs::create_directories(data.File(c.folder));
        const std::string tool = data.File(std::string(c.folder) + "/" + c.program);
        std::ofstream(tool) << "#!/bin/sh\necho $$ > " << test::ShellQuoted(pidFile) << "\n"
                            << kWritePart << "exec sleep 60\n";
        fs::permissions(tool, fs::perms::owner_all);
        std::ofstream(lessons.File("lesson.mp3"), std::ios::binary) << "ID3";
        std::ofstream(lessons.File("lesson.wav"), std::ios::binary) << test::OurCopyBytes(300);
        const ToolCommand command =
            std::string(c.program) == "lame"
                ? DecodeCommand(*DecoderFor("lesson.mp3"), lessons.File("lesson.mp3"),
                                lessons.File("lesson.wav"))
                : TempoCommand(lessons.File("lesson.wav"), lessons.File("lesson1.wav"),
                               " -tempo=30");
        const pid_t player = StartPlayer([&] {
            static ToolRunner tools(data.Path(), {});
            tools.Start(command);
        });
        ASSERT_GT(player, 0);
        std::string toolPid;
        ASSERT_TRUE(
            WaitFor([&] { return static_cast<bool>(std::ifstream(pidFile) >> toolPid); }, 30000));
        ASSERT_TRUE(test::ProcessRunning(toolPid));
        std::vector<std::string> running = test::FolderNames(lessons.Path());
        ASSERT_EQ(running.size(), 3u) << "a private folder beside the lesson";

        KillPlayer(player);
        EXPECT_TRUE(WaitFor([&] { return !test::ProcessRunning(toolPid); }, 1000))
            << "the program outlived the player";

        // Look-alikes that are not ours stay: another account's, another
        // mode, other contents.
        const std::string others = lessons.File(".lesson.wav.vorlan-tmp-other1");
        const std::string openMode = lessons.File(".lesson.wav.vorlan-tmp-open22");
        const std::string more = lessons.File(".lesson.wav.vorlan-tmp-more33");
        for (const std::string& folder : {others, openMode, more}) {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), folder == openMode ? 0755 : 0700);
            std::ofstream(folder + "/lesson.wav") << "part";
        }
        std::ofstream(more + "/thesis.txt") << "the learner's";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(others.c_str(), 47002, 47002), 0);
        }

        // (Without root, the "other account's" folder is the learner's own
        // and goes too.)
        EXPECT_EQ(RemoveStaleRunFolders(lessons.Path()), ::geteuid() == 0 ? 1 : 2);
        std::vector<std::string> left{".lesson.wav.vorlan-tmp-more33",
                                      ".lesson.wav.vorlan-tmp-open22", "lesson.mp3", "lesson.wav"};
        if (::geteuid() == 0) {
            left.insert(left.begin() + 2, ".lesson.wav.vorlan-tmp-other1");
        }
        EXPECT_EQ(test::FolderNames(lessons.Path()), left);
        EXPECT_EQ(test::ReadAll(lessons.File("lesson.wav")), test::OurCopyBytes(300));
        EXPECT_EQ(test::ReadAll(more + "/thesis.txt"), "the learner's");
    }
}

TEST(KilledPlayer, ARunThatGoesOnKeepsItsFolder) {
    test::EnsureCoreApplication();
    test::TempDir data;
    test::TempDir lessons;
    fs::create_directories(data.File("Encoder"));
    const std::string tool = data.File("Encoder/lame");
    std::ofstream(tool) << "#!/bin/sh\n" << kWritePart << "exec sleep 60\n";
    fs::permissions(tool, fs::perms::owner_all);
    const ToolCommand command = DecodeCommand(*DecoderFor("lesson.mp3"), lessons.File("lesson.mp3"),
                                              lessons.File("lesson.wav"));
    ToolRunner tools(data.Path(), {});
    tools.Start(command);
    ASSERT_TRUE(WaitFor([&] { return test::FolderNames(lessons.Path()).size() == 1; }, 30000));

    EXPECT_EQ(RemoveStaleRunFolders(lessons.Path()), 0) << "another instance's run goes on";
    EXPECT_EQ(test::FolderNames(lessons.Path()).size(), 1u);
    tools.Cancel();
    EXPECT_TRUE(test::FolderNames(lessons.Path()).empty());
}

TEST(KilledPlayer, ADecodeForThePausesLeavesNoFile) {
    test::TempDir temp;
    test::TempDir lessons;
    // A FLAC lesson, which mpv decodes through its file (an MP3 goes to
    // libmpg123 without one), long enough that the decode is still going
    // when the player is killed.
    const std::string lesson = lessons.File("long.flac");
    test::MakeToneWav(lesson, {{440, 600000}}, 8000);  // sox writes what the name says
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    const pid_t player = StartPlayer(
        [&] { DecodeSound(lesson, kPauseScanRate, [](std::span<const std::int16_t>) {}); });
    ASSERT_GT(player, 0);
    // Killed while it decodes into its file.
    const bool decoding = WaitFor([&] { return HasFileOpen(player, "vorlan-sound-"); }, 30000);
    KillPlayer(player);
    ASSERT_TRUE(decoding);
    EXPECT_TRUE(test::FolderNames(temp.Path()).empty());

    // What players that named their decode files left is removed at the
    // next start: only the learner's own, by our pattern, from before this
    // run.
    const std::string old = temp.File("vorlan-sound-a1b2c3");
    const std::string fresh = temp.File("vorlan-sound-d4e5f6");
    const std::string others = temp.File("vorlan-sound-g7h8i9");
    const std::string notOurs = temp.File("vorlan-sound-notes.txt");
    for (const std::string& path : {old, fresh, others, notOurs}) {
        std::ofstream(path) << "samples";
    }
    const timespec past[2] = {{0, UTIME_OMIT}, {1000, 0}};
    for (const std::string& path : {old, others, notOurs}) {
        ::utimensat(AT_FDCWD, path.c_str(), past, 0);
    }
    std::vector<std::string> left{"vorlan-sound-d4e5f6", "vorlan-sound-notes.txt"};
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(others.c_str(), 47002, 47002), 0);
        left.insert(left.begin() + 1, "vorlan-sound-g7h8i9");
    } else {
        fs::remove(others);
    }
    EXPECT_EQ(RemoveStaleSoundFiles(), 1);
    EXPECT_EQ(test::FolderNames(temp.Path()), left);
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vorlan
