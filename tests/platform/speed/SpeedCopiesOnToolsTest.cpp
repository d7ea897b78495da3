// Speed copies made by the real programs (lame, soundstretch) through the
// real processes: the copy of a tone-coded lesson lasts its length divided by
// the tempo, plays (through libmpv into a WAV file) with every line starting
// at its rescaled time, and a second conversion uses the decoded copy again;
// failures say what went wrong and leave the learner's files as they were;
// any path reaches the programs unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/player/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/speed/SpeedTable.h"
#include "core/text/Text.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/ToolRunner.h"
#include "support/CoreApplication.h"
#include "support/FakeServices.h"
#include "support/Files.h"
#include "support/PlayerRig.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "support/ToneLesson.h"

namespace vorlan {
namespace {

// Four lines of 1.5 s, each a head tone of 0.3 s and a body tone.
const test::ToneLesson& Lesson() {
    static const test::ToneLesson lesson({1500, 1500, 1500, 1500}, 300);
    return lesson;
}

// A Player whose conversions run the real programs, over `media`, with one
// lesson in a folder of the test's own, started.
class ToolsRig {
  public:
    ToolsRig(MediaPlayer& media, AudioOutput& audio, const std::string& folderName,
             const std::string& lessonName)
        : folder(dir.File(folderName)),
          lesson(folder + "/" + lessonName),
          player({media, audio, host, lyrics, dir.File("data"), &tools}) {
        test::EnsureCoreApplication();
        target_ = &player;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(dir.File("data"));
        if (lessonName.ends_with(".mp3")) {
            test::MakeToneMp3(lesson, Lesson().Segments());
        } else {
            std::ofstream(lesson, std::ios::binary) << "RIFF, or Ogg: not a file a decoder takes";
        }
        std::ofstream(folder + "/" + lessonName.substr(0, lessonName.rfind('.')) + ".lrc",
                      std::ios::binary)
            << Lesson().LrcText();
        player.AddPlaylistEntry(lesson);
        player.PlaylistRowDoubleClicked(0);
        player.SetSpeedCheck(true);
        host.tips.clear();
    }

    // Converts at `speed` and lets the programs run to the end.
    void Convert(const std::string& speed) {
        player.ChooseSpeed(speed);
        player.ConvertSpeed();
        QElapsedTimer clock;  // a bound for a broken run only
        clock.start();
        while (player.Converting() && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    // The tips that say a conversion failed.
    std::vector<std::string> FailureTips() const {
        std::vector<std::string> failures;
        for (const test::FakeHost::ShownTip& tip : host.tips) {
            if (tip.text.starts_with("处理失败：")) {
                failures.push_back(tip.text);
            }
        }
        return failures;
    }

    test::TempDir dir;
    std::string folder;
    std::string lesson;
    test::FakeHost host;
    test::FakeLyrics lyrics;

  private:
    Player* target_ = nullptr;  // the reports' receiver, once made

  public:
    ToolRunner tools{dir.File("data"),
                     {[this](const ToolProgress& p) { target_->OnToolProgress(p); },
                      [this](const ToolOutcome& o) { target_->OnToolFinished(o); }}};
    Player player;
};

TEST(SpeedCopiesOnTools, TheCopyPlaysInStepAndASecondSpeedUsesTheDecodedCopyAgain) {
    test::TempDir heard;
    VirtualMediaPlayer media;
    ToolsRig rig(media, media, "My Lessons", "lesson 1.mp3");
    const std::string decoded = rig.folder + "/lesson1.wav";
    const std::string converted = rig.folder + "/lesson11.wav";

    rig.Convert("+30");

    EXPECT_TRUE(rig.FailureTips().empty()) << rig.FailureTips().front();
    const std::int64_t lengthMs = Lesson().LengthMs();
    EXPECT_EQ(ReadWavHeader(decoded).LengthMs(), lengthMs);
    EXPECT_NEAR(static_cast<double>(ReadWavHeader(converted).LengthMs()), lengthMs / 1.3,
                lengthMs / 1.3 * 0.01);
    // PlayConverted started the copy with its times rescaled.
    EXPECT_EQ(rig.player.GetStateFields().songPathText, converted);
    EXPECT_EQ(media.OpenPath(), converted);
    const SpeedRow& plus30 = *FindSpeed("+30");
    ASSERT_EQ(rig.player.Table().RowCount(), 4);
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(rig.player.Table().Start(line),
                  std::to_string(ScaleMs(static_cast<double>(Lesson().LineStartMs(line)), plus30)));
    }

    // Heard through libmpv: a start of the entry with the copy there plays
    // the copy, and every line's own tone begins at its rescaled start.
    std::vector<double> starts;
    {
        MpvPlayerOptions options;
        options.wavFile = heard.File("heard.wav");
        test::PlayerRigWith<MpvMediaPlayer> listenerRig(rig.dir.File("data"), options);
        MpvMediaPlayer& mpv = listenerRig.media;
        Player& listener = listenerRig.player;
        listener.AddPlaylistEntry(rig.lesson);
        listener.SetSpeedCheck(true);
        listener.ChooseSpeed("+30");
        listener.PlaylistRowDoubleClicked(0);
        ASSERT_EQ(listener.GetStateFields().songPathText, converted);
        for (int line = 0; line < listener.Table().RowCount(); ++line) {
            starts.push_back(TextToNumber(listener.Table().Start(line)));
        }
        const std::int64_t copyMs = ReadWavHeader(converted).LengthMs();
        QElapsedTimer clock;  // a bound for a broken run only
        clock.start();
        while (mpv.GetPosition() < copyMs && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    const test::PcmAudio recording = test::ReadWav(heard.File("heard.wav"));
    ASSERT_EQ(starts.size(), 4u);
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(test::DominantTone(recording, starts[line] + 5, 40, Lesson().frequencies),
                  2 * line)
            << "the line's head tone right after its rescaled start";
        if (line > 0) {
            EXPECT_EQ(test::DominantTone(recording, starts[line] - 45, 40, Lesson().frequencies),
                      2 * line - 1)
                << "the line before it right up to it";
        }
    }

    struct stat before {};
    ASSERT_EQ(::stat(decoded.c_str(), &before), 0);
    rig.Convert("-50");

    EXPECT_TRUE(rig.FailureTips().empty());
    struct stat after {};
    ASSERT_EQ(::stat(decoded.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the decoded copy is used again";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_NEAR(static_cast<double>(ReadWavHeader(converted).LengthMs()), lengthMs * 2.0,
                lengthMs * 2.0 * 0.01);
    EXPECT_EQ(rig.player.Table().Start(1), "3000");
    EXPECT_EQ(
        test::FolderNames(rig.folder),
        (std::vector<std::string>{"lesson 1.lrc", "lesson 1.mp3", "lesson1.wav", "lesson11.wav"}));
}

// PATH for the test's own run: a folder with only the programs named.
class PathWith {
  public:
    explicit PathWith(const std::vector<std::string>& programs) : old_(qgetenv("PATH")) {
        for (const std::string& program : programs) {
            std::filesystem::create_symlink("/usr/bin/" + program, bin_.File(program));
        }
        qputenv("PATH", QByteArray::fromStdString(bin_.Path()));
    }
    ~PathWith() { qputenv("PATH", old_); }

  private:
    test::TempDir bin_;
    QByteArray old_;
};

TEST(SpeedCopiesOnTools, AFailureSaysWhyAndLeavesTheLearnersFilesAsTheyWere) {
    const struct {
        const char* name;
        const char* lessonName;
        std::vector<std::string> onPath;
        const char* ownLame;  // a script standing in for lame; nullptr: none
        const char* tip;
    } cases[] = {
        {"lame missing",
         "lesson 1.mp3",
         {"soundstretch"},
         nullptr,
         "处理失败：找不到解码程序 lame（请安装 lame 软件包，或把它放在数据文件夹的 Encoder "
         "文件夹里）"},
        {"soundstretch missing",
         "lesson 1.mp3",
         {"lame"},
         nullptr,
         "处理失败：找不到变速程序 soundstretch（请安装 soundstretch 软件包，或把它放在数据文件夹"
         "的 soundstretch 文件夹里）"},
        {"the decoder exits with an error",
         "lesson 1.mp3",
         {"lame", "soundstretch"},
         "printf 'RIFF, cut short' > \"$3\"\necho 'cannot decode this' >&2\nexit 3\n",
         "处理失败：解码程序 lame 出错（退出码 3）：cannot decode this"},
        {"an unknown extension",
         "lesson 1.ogg",
         {"lame", "soundstretch"},
         nullptr,
         "处理失败：无法解码 .ogg 文件（能解码的有 mp3、flac、ape、m4a）"},
        {"a source named as its own decoded copy",
         "lesson1.wav",
         {"lame", "soundstretch"},
         nullptr,
         "处理失败：变速文件与原文件同名（lesson1.wav），原文件不会被覆盖"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualMediaPlayer media;
        ToolsRig rig(media, media, "My Lessons", c.lessonName);
        if (c.ownLame != nullptr) {
            const std::string encoder = rig.dir.File("data/Encoder");
            std::filesystem::create_directories(encoder);
            std::ofstream(encoder + "/lame") << "#!/bin/sh\n" << c.ownLame;
            std::filesystem::permissions(encoder + "/lame", std::filesystem::perms::owner_all);
        }
        const std::string lessonBytes = test::ReadAll(rig.lesson);
        const std::vector<std::string> files = test::FolderNames(rig.folder);
        const PathWith path(c.onPath);

        rig.Convert("+30");

        EXPECT_EQ(rig.FailureTips(), std::vector<std::string>{c.tip});
        EXPECT_NE(rig.player.GetStateFields().caption, "处理完毕！");
        EXPECT_EQ(test::ReadAll(rig.lesson), lessonBytes);
        EXPECT_EQ(test::FolderNames(rig.folder), files) << "no temporary or partial file";
        EXPECT_EQ(media.OpenPath(), rig.lesson) << "the entry's own file plays";
    }
}

TEST(SpeedCopiesOnTools, AnyPathReachesTheProgramsUnchanged) {
    const struct {
        const char* name;
        std::string folder;
        std::string lesson;
        std::string decoded;  // the copies' names
        std::string converted;
    } cases[] = {
        {"quotes, a line break and shell signs", "my \"lessons\" it's $HOME; a&b 100%|x\ny",
         "第 1 课 $(date) `x` ;&%.mp3", "第1课$(date)`x`;&%.wav", "第1课$(date)`x`;&%1.wav"},
        // "你好" in GBK bytes, which are no UTF-8.
        {"GBK bytes", "\xC4\xE3\xBA\xC3 lessons", "\xC4\xE3\xBA\xC3.mp3", "\xC4\xE3\xBA\xC3.wav",
         "\xC4\xE3\xBA\xC3"
         "1.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualMediaPlayer media;
        ToolsRig rig(media, media, c.folder, c.lesson);

        rig.Convert("+30");

        EXPECT_TRUE(rig.FailureTips().empty()) << rig.FailureTips().front();
        const std::string converted = rig.folder + "/" + c.converted;
        EXPECT_EQ(ReadWavHeader(rig.folder + "/" + c.decoded).kind, WavKind::Playable);
        EXPECT_EQ(ReadWavHeader(converted).kind, WavKind::Playable);
        EXPECT_EQ(rig.player.GetStateFields().songPathText, converted);
        EXPECT_EQ(media.OpenPath(), converted);
    }
}

}  // namespace
}  // namespace vorlan
