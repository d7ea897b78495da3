// What another account of the machine can make the speed copies do to a
// learner's files when the lessons lie in a study group's folder that both
// can write: the learner's Player runs in a process of the learner's own,
// the other account's changes in one of its own, and the test, as root,
// looks at the files afterwards. The learner's own links in the learner's
// own folders work as before. Switching accounts needs root: without it
// these tests skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/player/Player.h"
#include "support/Files.h"
#include "support/OtherAccount.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThesis = "my thesis, two years of work";

// The folders of the machine: a study group's folder (the learner's, mode
// 2775, of the study group) and the learner's home, which nobody else can
// enter, holding a thesis, a recording and a music folder.
struct Machine {
    TempDir base;
    std::string shared = base.File("shared");
    std::string home = base.File("home");
    std::string thesis = home + "/thesis.txt";
    std::string recording = home + "/recording.wav";
    std::string music = home + "/music";

    Machine() {
        ::chmod(base.Path().c_str(), 0755);
        fs::create_directories(shared);
        fs::create_directories(music);
        std::ofstream(thesis) << kThesis;
        std::ofstream(recording, std::ios::binary) << SilentWavBytes(700);
        for (const char* name : {"lesson1.wav", "lesson11.wav", "my-own-recording.wav"}) {
            std::ofstream(music + "/" + name, std::ios::binary) << SilentWavBytes(100);
        }
        for (const std::string& path : {shared, home, thesis, recording, music}) {
            EXPECT_EQ(
                ::chown(path.c_str(), kLearner.uid, path == shared ? kStudyGroup : kLearner.gid),
                0);
        }
        for (const char* name : {"lesson1.wav", "lesson11.wav", "my-own-recording.wav"}) {
            EXPECT_EQ(::chown((music + "/" + name).c_str(), kLearner.uid, kLearner.gid), 0);
        }
        ::chmod(shared.c_str(), 02775);
        ::chmod(home.c_str(), 0700);
        ::chmod(music.c_str(), 0700);
    }

    // Every file under the home folder with its bytes, to see that nothing
    // there changed.
    std::string HomeFiles() const {
        std::string all;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home)) {
            all += entry.path().string() + "=" +
                   (entry.is_symlink() ? "link" : std::to_string(ReadAll(entry.path()).size())) +
                   " ";
        }
        return all;
    }
};

// The learner's Player with the lesson "lesson 1.mp3" in `folder` (made by
// the learner, as the learner's umask makes it) started, the speed box
// ticked at "+30".
struct LearnerRig : PlayerRig {
    std::string folder;
    std::string lesson;

    explicit LearnerRig(std::string lessonFolder)
        : folder(std::move(lessonFolder)), lesson(folder + "/lesson 1.mp3") {
        fs::create_directories(folder);
        std::ofstream(lesson, std::ios::binary) << "ID3 the lesson";
        std::ofstream(folder + "/lesson 1.lrc") << "[00:00.00]one\r\n[00:01.00]two\r\n";
        media.SetMediaLengthMs(3000);
        player.AddPlaylistEntry(lesson);
        player.PlaylistRowDoubleClicked(0);
        player.SetSpeedCheck(true);
        player.ChooseSpeed("+30");
        host.tips.clear();
    }

    // What a step noted for the test to see.
    std::string note;

    // The tips shown, the questions asked, the programs started and the note
    // since the last call, one a line.
    std::string Said() {
        std::string said;
        for (const FakeHost::ShownTip& tip : host.tips) {
            said += "tip: " + tip.text + "\n";
        }
        for (const std::string& question : host.questions) {
            said += "question: " + question.substr(0, question.find("\r\n")) + "\n";
        }
        for (const ToolCommand& command : tools.started) {
            said += "started: " + command.program + "\n";
        }
        if (!note.empty()) {
            said += "note: " + note + "\n";
        }
        note.clear();
        host.tips.clear();
        host.questions.clear();
        tools.started.clear();
        return said;
    }
};

using LearnerStep = std::function<void(LearnerRig&)>;
using Change = std::function<void()>;

// Lays a link at `path` to `target`.
Change LinkAt(std::string path, std::string target) {
    return [path, target] { fs::create_symlink(target, path); };
}

TEST(SharedLessonFolder, NoOtherAccountCanMakeTheCopiesWriteReadOrDeleteTheLearnersFiles) {
    if (!CanSwitchAccounts()) {
        GTEST_SKIP() << "switching accounts needs root";
    }
    const Machine m;
    const std::string lessons = m.shared + "/lessons";
    const std::string ownLessons = m.home + "/lessons";
    const LearnerStep convert = [](LearnerRig& rig) { rig.player.ConvertSpeed(); };
    const LearnerStep runPrograms = [](LearnerRig& rig) {
        rig.tools.RunPending();
        rig.tools.RunPending();
        rig.note = "playing " + rig.media.OpenPath().substr(rig.folder.size());
    };
    const LearnerStep clear = [](LearnerRig& rig) { rig.player.ClearConvertedFiles(); };
    const LearnerStep nothing = [](LearnerRig&) {};
    const LearnerStep makeCopies = [](LearnerRig& rig) {
        for (const char* name : {"lesson1.wav", "lesson11.wav"}) {
            std::ofstream(rig.folder + "/" + name, std::ios::binary) << OurCopyBytes(100);
        }
    };
    const struct {
        const char* name;
        std::string folder;             // where the learner keeps the lesson
        LearnerStep prepare;            // the learner, after loading the lesson
        Change before;                  // the other account, before the learner acts
        LearnerStep act;                // the learner
        Change during;                  // the other account, while the programs run
        LearnerStep finish;             // the learner
        std::string said;               // what the learner was told
        std::vector<std::string> left;  // what is left in the lesson folder
    } cases[] = {
        {"a link at the speed copy's name laid before the conversion",
         lessons,
         nothing,
         LinkAt(lessons + "/lesson11.wav", m.thesis),
         convert,
         [] {},
         nothing,
         "tip: 处理失败：“lesson11.wav”是其他用户建立的符号链接，不经由它读写\n",
         {"lesson 1.lrc", "lesson 1.mp3", "lesson11.wav"}},
        {
            "links at both copies' names and at the private folder laid while the decoder runs",
            lessons,
            nothing,
            [] {},
            convert,
            [&] {
                LinkAt(lessons + "/lesson1.wav", m.thesis)();
                LinkAt(lessons + "/lesson11.wav", m.thesis)();
                for (const std::string& name : FolderNames(lessons)) {
                    if (name.starts_with(".lesson1.wav.vorlan-tmp-")) {
                        fs::rename(lessons + "/" + name, lessons + "/moved");
                        LinkAt(lessons + "/" + name, m.home)();
                    }
                }
            },
            runPrograms,
            "started: lame\ntip: 处理失败：无法写入 "
            "lesson1.wav：“lesson1.wav”不是普通文件，不能替换\n"
            // The entry's own file plays, not the link laid at the copy's name.
            "note: playing /lesson 1.mp3\n",
            {},  // the other account's links and its moved folder
        },
        {"a planted decoded copy leading to the learner's recording",
         lessons,
         nothing,
         LinkAt(lessons + "/lesson1.wav", m.recording),
         convert,
         [] {},
         nothing,
         "tip: 处理失败：“lesson1.wav”是其他用户建立的符号链接，不经由它读写\n",
         {"lesson 1.lrc", "lesson 1.mp3", "lesson1.wav"}},
        {"a planted speed copy leading to the learner's recording is not played",
         lessons,
         nothing,
         LinkAt(lessons + "/lesson11.wav", m.recording),
         [](LearnerRig& rig) {
             rig.player.PlaylistRowDoubleClicked(0);
             rig.host.tips.clear();
         },
         [] {},
         [](LearnerRig& rig) {
             rig.note = "playing " + rig.media.OpenPath().substr(rig.folder.size());
         },
         "note: playing /lesson 1.mp3\n",
         {"lesson 1.lrc", "lesson 1.mp3", "lesson11.wav"}},
        {"the lesson folder swapped for a link to the learner's music before 清除",
         lessons,
         makeCopies,
         [&] {
             fs::rename(lessons, m.shared + "/moved");
             LinkAt(lessons, m.music)();
         },
         clear,
         [] {},
         nothing,
         "tip: 清除失败：“lessons”是其他用户建立的符号链接，不经由它读写\n",
         {"lesson1.wav", "lesson11.wav", "my-own-recording.wav"}},
        {"the lesson folder swapped for another folder before 清除",
         lessons,
         makeCopies,
         [&] {
             fs::rename(lessons, m.shared + "/moved");
             fs::create_directory(lessons);
             std::ofstream(lessons + "/lesson 1.mp3") << "ID3";
             std::ofstream(lessons + "/lesson1.wav") << "the other account's";
         },
         clear,
         [] {},
         nothing,
         "tip: 清除失败：这已不是载入课程时的那个文件夹\n",
         {"lesson 1.mp3", "lesson1.wav"}},
        // The learner's own links in the learner's own folder lead on.
        {"the learner's own links at both copies' names",
         ownLessons,
         [&](LearnerRig& rig) {
             fs::create_symlink(m.recording, rig.folder + "/lesson1.wav");
             fs::create_symlink(m.music + "/lesson11.wav", rig.folder + "/lesson11.wav");
             ::chmod(rig.folder.c_str(), 0755);
         },
         [] {},
         convert,
         [] {},
         runPrograms,
         // The copy plays: its start tells about the subtitles.
         "started: soundstretch\ntip: 如字幕不同步，请点击【变速】！\nnote: playing "
         "/lesson11.wav\n",
         {"lesson 1.lrc", "lesson 1.mp3", "lesson1.wav", "lesson11.wav"}},
        {"清除 in the learner's own folder reached through the learner's own link",
         m.home + "/link-to-lessons",
         [&](LearnerRig& rig) {
             ::chmod(rig.folder.c_str(), 0755);
             fs::rename(rig.folder, ownLessons);
             fs::create_directory_symlink(ownLessons, rig.folder);
             for (const char* name : {"lesson1.wav", "lesson11.wav", "my-own-recording.wav"}) {
                 std::ofstream(rig.folder + "/" + name, std::ios::binary) << OurCopyBytes(100);
             }
         },
         [] {},
         clear,
         [] {},
         nothing,
         "question: 将删除 2 个由本程序生成的变速文件：\n",
         {"lesson 1.lrc", "lesson 1.mp3", "my-own-recording.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lessons);
        fs::remove_all(m.shared + "/moved");
        fs::remove_all(ownLessons);
        fs::remove(m.home + "/link-to-lessons");
        std::ofstream(m.music + "/lesson11.wav", std::ios::binary) << OurCopyBytes(300);
        const std::string homeBefore = m.HomeFiles();

        auto rig = std::make_shared<std::unique_ptr<LearnerRig>>();
        AccountProcess learner(kLearner, {[&, rig] {
                                              *rig = std::make_unique<LearnerRig>(c.folder);
                                              c.prepare(**rig);
                                              (*rig)->Said();
                                              return std::string();
                                          },
                                          [&, rig] {
                                              c.act(**rig);
                                              return (*rig)->Said();
                                          },
                                          [&, rig] {
                                              c.finish(**rig);
                                              return (*rig)->Said();
                                          }});
        ASSERT_EQ(learner.Next(), "");
        const auto asOtherAccount = [](const Change& change) {
            return RunAs(kOtherAccount, [&change] {
                change();
                return std::string();
            });
        };
        ASSERT_EQ(asOtherAccount(c.before), "");
        std::string said = learner.Next();
        ASSERT_EQ(asOtherAccount(c.during), "");
        said += learner.Next();

        EXPECT_EQ(said, c.said);
        EXPECT_EQ(ReadAll(m.thesis), kThesis);
        if (std::string(c.name).starts_with("the learner's own links")) {
            // The copy went where the learner's link leads; the decoded copy
            // was read through the learner's other link.
            EXPECT_TRUE(fs::is_symlink(c.folder + "/lesson11.wav"));
            EXPECT_EQ(ReadWavHeader(m.music + "/lesson11.wav").LengthMs(), 100);
            EXPECT_EQ(ReadAll(m.recording), SilentWavBytes(700));
        } else if (c.folder == lessons) {
            EXPECT_EQ(m.HomeFiles(), homeBefore) << "nothing of the learner's home changed";
        }
        if (!c.left.empty()) {
            EXPECT_EQ(FolderNames(c.folder.starts_with(m.home) ? ownLessons : lessons), c.left);
        }
    }
}

}  // namespace
}  // namespace vorlan::test
