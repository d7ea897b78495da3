// The speed copies on the Player: the tempo argument and the rescaled times,
// converting an entry through the outside programs (here the fake that keeps
// their contract), playing the copy, and clearing the copies of a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/player/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/text/FileIO.h"
#include "support/FakeToolProcesses.h"
#include "support/Files.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

using Call = VirtualMediaPlayer::Call;

// The three lines start at 0, 1300 and 2600 ms, since the fraction of a tag counts hundredths of a
// second. The rescaled starts checked further down, such as 999 and 1999, are worked out from
// these numbers.
constexpr const char* kLrc = "[00:00.00]one\r\n[00:01.30]two\r\n[00:02.60]three\r\n";
// The tests compare the lesson with these bytes afterwards to see that a conversion left it alone.
// The space after \x03 ends the hex escape; a hex digit standing there would be taken into it.
constexpr const char* kMp3Bytes = "ID3\x03 the learner's lesson";

// The rig's Player with one entry, "lesson 1.mp3" in the folder "My
// Lessons", started and playing, the speed box ticked at "+30".
struct SpeedRig : PlayerRig {
    // The order of these members matters: folder needs the base's dir, and lesson, decoded and
    // converted are built from folder.
    std::string folder = dir.File("My Lessons");
    std::string lesson;
    // Both names hold only for the default lesson. The copies drop the space of "lesson 1", giving
    // lesson1.wav for the decoded copy and, with one more 1, lesson11.wav for the speed copy. A
    // test that passes another lesson name works out its own paths.
    std::string decoded = folder + "/lesson1.wav";
    std::string converted = folder + "/lesson11.wav";

    // The subtitle file is called "lesson 1.lrc" whatever lessonName is, so a lesson with another
    // stem has no subtitles of its own name beside it.
    explicit SpeedRig(const std::string& lessonName = "lesson 1.mp3")
        : lesson(folder + "/" + lessonName) {
        std::filesystem::create_directories(folder);
        std::ofstream(lesson, std::ios::binary) << kMp3Bytes;
        std::ofstream(folder + "/lesson 1.lrc", std::ios::binary) << kLrc;
        media.SetMediaLengthMs(4000);
        player.AddPlaylistEntry(lesson);
        player.PlaylistRowDoubleClicked(0);
        player.SetSpeedCheck(true);
        player.ChooseSpeed("+30");
        // The tips, media events and change flags left by the set-up are dropped last, so that a
        // test sees only what its own steps cause.
        host.tips.clear();
        media.TakeEvents();
        player.TakeChanges();
    }
};

// A subtitle file with a first line at 0 and a second at `ms`.
std::string TwoLines(int ms) {
    // Whole seconds and hundredths are cut from ms: 1300 gives "[00:01.30]". The last digit of ms
    // is lost, so starts should be multiples of 10, and below 60000 because the minutes are fixed
    // at 00.
    char tag[32];
    std::snprintf(tag, sizeof tag, "[00:%02d.%02d]", ms / 1000, ms % 1000 / 10);
    return std::string("[00:00.00]first\r\n") + tag + "second\r\n";
}

// Each case loads a two-line track, chooses a speed and a correction and calls
// RescaleSubtitleTimes directly, so no program runs and no copy is made. The results show that the
// start is multiplied by the speed's factor and the fraction cut off, not rounded: 800 * 0.6249 is
// 499.92 and becomes 499.
TEST(SpeedTable, TempoArgumentAndRescaledTimesOfASpeed) {
    const struct {
        const char* speed;
        // The correction decides whether a start is rescaled but does not enter the product. At
        // -500 a start of 400 or 500 comes to -100 or 0 and stays, while 600 comes to 100 and is
        // rescaled as 600 * 0.9091, which gives 545.
        const char* timeOffset;
        int startMs;
        const char* rescaled;  // the second line's start afterwards
        // The expected text begins with a space, although the argument handed to the program in
        // the conversion tests has none. For "-100" the tempo is -67, which fits a speed of 0.33
        // and its factor of 3.0303.
        const char* argument;
        // The factor is about one divided by the speed, but the digits are fixed and must match
        // exactly: "+60" has 0.6249, where 1 / 1.6 would be 0.625.
        const char* factorText;
    } cases[] = {
        {"+10", "-100", 900, "818", " -tempo=10", "0.9091"},
        {"+60", "-100", 800, "499", " -tempo=60", "0.6249"},
        {"-100", "-100", 300, "909", " -tempo=-67", "3.0303"},
        {"+40", "-100", 500, "357", " -tempo=40", "0.7142"},
        {"-30", "-100", 700, "1000", " -tempo=-30", "1.4286"},
        {"+200", "-100", 3000, "999", " -tempo=200", "0.3333"},
        {"+30", "-100", 1300, "999", " -tempo=30", "0.7692"},
        // Only a start that the correction keeps above 0 is rescaled.
        {"+10", "-500", 400, "400", " -tempo=10", "0.9091"},
        {"+10", "-500", 600, "545", " -tempo=10", "0.9091"},
        {"+10", "-500", 500, "500", " -tempo=10", "0.9091"},
        // A speed outside the table changes nothing.
        {"+35", "-100", 900, "900", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.timeOffset + " " + std::to_string(c.startMs));
        PlayerRig rig;
        rig.LoadTrack(rig.WriteSubtitles("lesson", TwoLines(c.startMs)));
        // Read before the rescaling, because the row's start changes while its displayed time must
        // keep the value from the subtitle file.
        const std::string timeText = rig.player.Table().TimeText(1);
        rig.player.ChooseSpeed(c.speed);
        rig.player.ChooseTimeOffset(c.timeOffset);

        rig.player.RescaleSubtitleTimes();

        EXPECT_EQ(rig.player.Table().Start(0), "0") << "a line at 0 is never rescaled";
        EXPECT_EQ(rig.player.Table().Start(1), c.rescaled);
        EXPECT_EQ(rig.player.Table().TimeText(1), timeText) << "the time text stays";
        EXPECT_EQ(rig.player.TempoArgument(), c.argument);
        EXPECT_EQ(rig.player.GetStateFields().speedFactorText, c.factorText);
    }
}

// With +500 the first line's corrected start would be 500, so the rule that only a start above 0
// is rescaled would not hold it back by itself. It still stays at 0, and the second line becomes
// 1000 * 2 = 2000 with nothing of the correction added.
TEST(SpeedTable, ALineAtZeroStaysWhateverTheCorrection) {
    PlayerRig rig;
    rig.LoadTrack(rig.WriteSubtitles("lesson", TwoLines(1000)));
    rig.player.ChooseSpeed("-50");
    rig.player.ChooseTimeOffset("+500");
    rig.player.RescaleSubtitleTimes();
    EXPECT_EQ(rig.player.Table().Start(0), "0");
    EXPECT_EQ(rig.player.Table().Start(1), "2000");
}

TEST(ConvertSpeed, WithTheSpeedBoxClearOnlyAsksToTickIt) {
    SpeedRig rig;
    rig.player.SetSpeedCheck(false);
    // Cleared after the box is unticked, so that the single tip counted below can only come from
    // ConvertSpeed.
    rig.host.tips.clear();
    const std::string caption = rig.player.GetStateFields().caption;

    rig.player.ConvertSpeed();

    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, "请勾选再操作！");
    EXPECT_EQ(rig.host.tips[0].tip, Tip::SpeedConversion);
    EXPECT_TRUE(rig.TakeCalls().empty());
    EXPECT_TRUE(rig.tools.started.empty());
    EXPECT_EQ(rig.player.GetStateFields().caption, caption);
}

TEST(ConvertSpeed, WithNothingLoadedDoesNothingAtAll) {
    PlayerRig rig;
    // The box is ticked so that the request to tick it cannot be what ends the call; what is left
    // to stop it is that no track is loaded.
    rig.player.SetSpeedCheck(true);
    rig.host.tips.clear();
    // Taking the changes empties the collected flags. The mask in the last check then tells
    // whether ConvertSpeed itself touched the caption, whatever other flags are set.
    rig.player.TakeChanges();

    rig.player.ConvertSpeed();

    EXPECT_TRUE(rig.host.tips.empty());
    EXPECT_TRUE(rig.media.TakeEvents().empty());
    EXPECT_TRUE(rig.tools.started.empty());
    EXPECT_EQ(rig.player.TakeChanges() & kCaptionChanged, 0u);
}

// The whole path of a conversion: ConvertSpeed pauses and closes the media and starts the decoder,
// the decoder's end starts the tempo changer, and its end opens the copy and rescales the rows.
// Each RunPending lets the program now waiting finish with the given output, exit code and error
// text, which moves the Player on to the next stage.
TEST(ConvertSpeed, DecodesChangesTheTempoAndPlaysTheCopyWithRescaledTimes) {
    SpeedRig rig;

    rig.player.ConvertSpeed();

    // Paused, closed, and the caption says that work began.
    EXPECT_EQ(rig.TakeCalls(), (std::vector<Call>{Call::TogglePause, Call::Close}));
    EXPECT_EQ(rig.player.GetStateFields().caption, "开始处理！");
    EXPECT_EQ(rig.player.GetStateFields().speedFactorText, "0.7692");
    ASSERT_EQ(rig.tools.started.size(), 1u);
    EXPECT_EQ(rig.tools.started[0].program, "lame");
    // The folder's name and the lesson's name both hold a space, so this also checks that a path
    // travels as one argument, without quotes.
    EXPECT_EQ(rig.tools.started[0].arguments,
              (std::vector<std::string>{"--decode", rig.lesson, rig.decoded}));

    rig.tools.ReportProgress(40);
    EXPECT_EQ(rig.player.GetStateFields().caption, "开始处理！（解码 40%）");
    // The decoded length of 1300 ms matters: the size expected of the speed copy is worked out
    // from it.
    rig.tools.RunPending({SilentWavBytes(1300), 0, false, {}});

    ASSERT_EQ(rig.tools.started.size(), 2u);
    const ToolCommand& tempo = rig.tools.started[1];
    EXPECT_EQ(tempo.program, "soundstretch");
    EXPECT_EQ(tempo.arguments, (std::vector<std::string>{rig.decoded, rig.converted, "-tempo=30"}));
    // 1300 ms at 16 bytes a millisecond are 20800 bytes, and playing at 1.3 times the speed leaves
    // 16000 of them.
    EXPECT_EQ(tempo.expectedBytes, 1300u * 16 * 100 / 130);
    // With -1 in place of a percentage the caption falls back to the seconds passed.
    rig.tools.ReportProgress(-1, 3);
    EXPECT_EQ(rig.player.GetStateFields().caption, "开始处理！（变速 3秒）");
    EXPECT_TRUE(rig.TakeCalls().empty()) << "nothing plays while the programs run";

    // 1000 ms is what 1300 ms come to at "+30". Finishing this second program is what makes the
    // Player open the copy.
    rig.tools.RunPending({SilentWavBytes(1000), 0, false, {}});

    // The copy plays, from its start, with the times of the rows rescaled.
    EXPECT_FALSE(rig.player.Converting());
    EXPECT_EQ(rig.media.OpenPath(), rig.converted);
    EXPECT_TRUE(rig.media.IsPlaying());
    EXPECT_EQ(rig.player.GetStateFields().songPathText, rig.converted);
    EXPECT_EQ(rig.player.GetStateFields().caption, "当前播放：" + rig.converted + "   1|1");
    ASSERT_EQ(rig.player.Table().RowCount(), 3);
    EXPECT_EQ(rig.player.Table().Start(0), "0");
    EXPECT_EQ(rig.player.Table().Start(1), "999");   // 1300 * 0.7692
    EXPECT_EQ(rig.player.Table().Start(2), "1999");  // 2600 * 0.7692
    EXPECT_EQ(ReadAll(rig.lesson), kMp3Bytes);
    // The exact list shows two things: the decoded copy is kept, so that a later conversion can
    // use it, and no temporary file stays behind.
    EXPECT_EQ(FolderNames(rig.folder), (std::vector<std::string>{"lesson 1.lrc", "lesson 1.mp3",
                                                                 "lesson1.wav", "lesson11.wav"}));
    // Other tips are allowed here, since starting a copy may show one of its own. rfind from
    // position 0 matches only at the start of the text, so just the tips that begin with the
    // failure words are ruled out.
    for (const FakeHost::ShownTip& tip : rig.host.tips) {
        EXPECT_NE(tip.text.rfind("处理失败", 0), 0u) << tip.text;
    }
}

TEST(ConvertSpeed, ASecondConversionUsesTheDecodedCopyAgainAndReplacesTheSpeedCopy) {
    SpeedRig rig;
    rig.player.ConvertSpeed();
    rig.tools.RunPending({SilentWavBytes(1300), 0, false, {}});
    rig.tools.RunPending({SilentWavBytes(1000), 0, false, {}});
    rig.player.ChooseSpeed("-50");

    rig.player.ConvertSpeed();

    // Three programs in all: two for the first conversion and only the tempo changer for the
    // second, because the decoded copy is still there.
    ASSERT_EQ(rig.tools.started.size(), 3u);
    EXPECT_EQ(rig.tools.started[2].program, "soundstretch");
    EXPECT_EQ(rig.tools.started[2].arguments,
              (std::vector<std::string>{rig.decoded, rig.converted, "-tempo=-50"}));
    EXPECT_EQ(rig.player.GetStateFields().speedFactorText, "2");
    rig.tools.RunPending({SilentWavBytes(2600), 0, false, {}});
    // The speed copy now has the new length, 1300 / 0.5 = 2600 ms, while the decoded copy keeps
    // its 1300 ms because it was only read.
    EXPECT_EQ(ReadWavHeader(rig.converted).LengthMs(), 2600);
    EXPECT_EQ(ReadWavHeader(rig.decoded).LengthMs(), 1300);
    EXPECT_EQ(rig.media.OpenPath(), rig.converted);
    // The rescaling starts again from the subtitle file's 1300, times 2. Had it gone on from the
    // 999 of the first conversion, the start would be 1998.
    EXPECT_EQ(rig.player.Table().Start(1), "2600");
}

// The learner's own WAV files at the names of the copies are never replaced
// nor removed; our copies, marked or made before the mark existed, are.
TEST(ConvertSpeed, ReplacesAndClearsOnlyOurOwnCopies) {
    const std::string ima = LearnersWavBytes(LearnersWav::ImaAdpcm);
    const std::string muLaw = LearnersWavBytes(LearnersWav::MuLaw);
    const std::string streamed = LearnersWavBytes(LearnersWav::StreamedSize);
    const std::string tagged = LearnersWavBytes(LearnersWav::Tagged);
    const std::string plain = SilentWavBytes(700);
    const std::string oldDecoded = SilentWavBytes(1300);         // LAME's layout
    // An unmarked speed copy is accepted only beside a decoded copy it can have come from: 1300 ms
    // at "+30" gives its 1000 ms. The same bytes without the decoded copy are refused in a later
    // case.
    const std::string oldSpeed = SoundStretchLayoutBytes(1000);  // at +30 from it
    const std::string ours = OurCopyBytes(1300);
    const struct {
        const char* name;
        // No value means that no file is laid at that name.
        std::optional<std::string> decoded;    // at lesson.wav
        std::optional<std::string> converted;  // at lesson1.wav
        const char* refused;                   // the file named; nullptr: converted
        bool decodes;                          // the decoded copy is made afresh
    } cases[] = {
        {"the learner's IMA-ADPCM lesson.wav", ima, std::nullopt, "lesson.wav", false},
        {"the learner's μ-law lesson.wav", muLaw, std::nullopt, "lesson.wav", false},
        {"the learner's streamed PCM lesson.wav", streamed, std::nullopt, "lesson.wav", false},
        {"the learner's tagged PCM lesson.wav", tagged, std::nullopt, "lesson.wav", false},
        {"the learner's PCM lesson1.wav", std::nullopt, plain, "lesson1.wav", false},
        {"the learner's PCM lesson1.wav beside an old decoded copy", oldDecoded, plain,
         "lesson1.wav", false},
        {"the learner's lesson1.wav beside our decoded copy", ours, ima, "lesson1.wav", false},
        {"our marked copies", ours, OurCopyBytes(1000), nullptr, false},
        {"copies made before the mark", oldDecoded, oldSpeed, nullptr, false},
        {"an old speed copy without its decoded copy", std::nullopt, oldSpeed, "lesson1.wav",
         false},
        {"nothing yet", std::nullopt, std::nullopt, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no space, so the copies are lesson.wav and lesson1.wav, and the rig's own
        // decoded and converted paths do not apply in this test.
        SpeedRig rig("lesson.mp3");
        const std::string decoded = rig.folder + "/lesson.wav";
        const std::string converted = rig.folder + "/lesson1.wav";
        for (const auto& [path, bytes] :
             {std::pair{decoded, c.decoded}, {converted, c.converted}}) {
            if (bytes) {
                std::ofstream(path, std::ios::binary) << *bytes;
            }
        }

        rig.player.ConvertSpeed();

        // A refusal comes before any program is started, and its one tip names the file in the
        // way, so the learner knows which one to move.
        if (c.refused != nullptr) {
            EXPECT_TRUE(rig.tools.started.empty());
            ASSERT_EQ(rig.host.tips.size(), 1u);
            const std::string& tip = rig.host.tips[0].text;
            EXPECT_TRUE(tip.starts_with(std::string("处理失败：") + c.refused +
                                        " 不是本程序生成的变速文件"))
                << tip;
            EXPECT_NE(tip.find("请把它改名或移走后再变速"), std::string::npos) << tip;
        } else {
            ASSERT_FALSE(rig.tools.started.empty());
            EXPECT_EQ(rig.tools.started[0].program, c.decodes ? "lame" : "soundstretch");
            if (c.decodes) {
                rig.tools.RunPending({SilentWavBytes(1300), 0, false, {}});
            }
            rig.tools.RunPending({SilentWavBytes(1000), 0, false, {}});
            // The program wrote SilentWavBytes(1000), yet the file holds OurCopyBytes(1000): the
            // conversion puts the mark on the program's output. It is by this mark that a later
            // conversion or clearing knows the copy again.
            EXPECT_EQ(ReadAll(converted), OurCopyBytes(1000));
            EXPECT_EQ(rig.media.OpenPath(), converted);
        }
        // The learner's files are as they were; 清除 takes only ours.
        rig.host.answer = true;
        rig.player.ClearConvertedFiles();
        for (const auto& [path, bytes] :
             {std::pair{decoded, c.decoded}, {converted, c.converted}}) {
            // Only the file that was refused must still be there with its bytes. A decoded copy of
            // ours lying beside a refused lesson1.wav must be gone, and so must the copies that
            // were accepted and replaced.
            if (bytes && c.refused != nullptr && FileNameOf(path) == c.refused) {
                EXPECT_EQ(ReadAll(path), *bytes) << path;
            } else {
                EXPECT_FALSE(std::filesystem::exists(path)) << path;
            }
        }
    }
}

TEST(ConvertSpeed, AClickWhileAConversionRunsOnlySaysSo) {
    SpeedRig rig;
    rig.player.ConvertSpeed();
    // Drops the pause and the close that the first click caused, so that the empty list below
    // speaks for the two later calls alone.
    rig.TakeCalls();
    const std::string caption = rig.player.GetStateFields().caption;

    rig.player.ConvertSpeed();
    rig.player.ClearConvertedFiles();

    ASSERT_EQ(rig.host.tips.size(), 2u);
    for (const FakeHost::ShownTip& tip : rig.host.tips) {
        EXPECT_EQ(tip.text, "正在变速处理，请稍候！");
        EXPECT_EQ(tip.tip, Tip::SpeedConversion);
    }
    EXPECT_EQ(rig.tools.started.size(), 1u);
    EXPECT_TRUE(rig.TakeCalls().empty());
    // Clearing is turned away before it asks anything; otherwise it could delete the decoded copy
    // that the running conversion works with.
    EXPECT_TRUE(rig.host.questions.empty());
    EXPECT_EQ(rig.player.GetStateFields().caption, caption);
}

// How a conversion that cannot be made, or whose program fails, ends.
TEST(ConvertSpeed, AFailureSaysWhatWentWrongAndLosesNothing) {
    const std::string learnersWav = "RIFF and more: the learner's own recording";
    const struct {
        const char* name;
        // The name picks some of the failures: .ogg is no extension the decoders take, and
        // lesson1.wav has no space to drop, so its decoded copy would bear the lesson's own name.
        const char* lessonName;
        std::vector<std::string> missing;
        std::optional<ToolScript> decoder;  // the decoder's part; nothing: it does not run
        std::optional<ToolScript> tempo;    // the tempo changer's part
        const char* tip;
        bool refusedAtOnce;  // nothing ran, the lesson plays on
    } cases[] = {
        {"lame missing",
         "lesson 1.mp3",
         {"lame"},
         std::nullopt,
         std::nullopt,
         "处理失败：找不到解码程序 lame（请安装 lame 软件包，或把它放在数据文件夹的 Encoder "
         "文件夹里）",
         true},
        {"soundstretch missing",
         "lesson 1.mp3",
         {"soundstretch"},
         std::nullopt,
         std::nullopt,
         "处理失败：找不到变速程序 soundstretch（请安装 soundstretch "
         "软件包，或把它放在数据文件夹的 "
         "soundstretch 文件夹里）",
         true},
        {"the decoder fails",
         "lesson 1.mp3",
         {},
         ToolScript{"half", 2, false, "bad frame"},
         std::nullopt,
         "处理失败：解码程序 lame 出错（退出码 2）：bad frame",
         false},
        {"the tempo changer writes no WAV",
         "lesson 1.mp3",
         {},
         ToolScript{SilentWavBytes(100), 0, false, {}},
         ToolScript{"text", 0, false, {}},
         "处理失败：变速程序 soundstretch 没有写出可以播放的WAV文件",
         false},
        {"an unknown extension",
         "lesson 1.ogg",
         {},
         std::nullopt,
         std::nullopt,
         "处理失败：无法解码 .ogg 文件（能解码的有 mp3、flac、ape、m4a）",
         true},
        {"a derived name equal to the source",
         "lesson1.wav",
         {},
         std::nullopt,
         std::nullopt,
         "处理失败：变速文件与原文件同名（lesson1.wav），原文件不会被覆盖",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedRig rig(c.lessonName);
        const std::string lessonBytes = ReadAll(rig.lesson);
        // The fake looks up its programs by these names; a missing one has to be noticed before
        // the media is paused or closed.
        rig.tools.missing.insert(c.missing.begin(), c.missing.end());
        const std::vector<std::string> before = FolderNames(rig.folder);

        rig.player.ConvertSpeed();
        if (c.decoder) {
            rig.tools.RunPending(*c.decoder);
        }
        if (c.tempo) {
            // This program ends with exit code 0 but writes no WAV, so the exit code alone does
            // not decide success: the output is looked at too.
            rig.tools.RunPending(*c.tempo);
        }

        EXPECT_FALSE(rig.player.Converting());
        ASSERT_FALSE(rig.host.tips.empty());
        // Only the first tip is compared, as it must give the cause; others may follow when the
        // lesson is started again.
        EXPECT_EQ(rig.host.tips[0].text, c.tip);
        EXPECT_NE(rig.player.GetStateFields().caption, "处理完毕！");
        EXPECT_EQ(ReadAll(rig.lesson), lessonBytes);
        EXPECT_TRUE(std::filesystem::exists(rig.lesson));
        if (c.refusedAtOnce) {
            EXPECT_TRUE(rig.tools.started.empty());
            EXPECT_TRUE(rig.TakeCalls().empty()) << "the lesson plays on";
            EXPECT_EQ(FolderNames(rig.folder), before);
        } else {
            // The entry's own file plays again.
            EXPECT_EQ(rig.media.OpenPath(), rig.lesson);
            EXPECT_TRUE(rig.media.IsPlaying());
            // Only the speed copy must be missing. Nothing is said about the decoded copy, which
            // was finished properly when just the tempo changer failed.
            EXPECT_FALSE(std::filesystem::exists(rig.converted));
        }
        // Unfinished work lies under names with this part in them. The decoder that ends after
        // writing "half" must not leave any of it in the learner's folder.
        for (const std::string& name : FolderNames(rig.folder)) {
            EXPECT_EQ(name.find(".vorlan-tmp-"), std::string::npos) << name;
        }
    }
}

TEST(ConvertSpeed, ATrackStartedDuringTheConversionPlaysOn) {
    SpeedRig rig;
    const std::string other = rig.folder + "/other.mp3";
    std::ofstream(other, std::ios::binary) << kMp3Bytes;
    rig.player.AddPlaylistEntry(other);
    rig.player.ConvertSpeed();

    // Row 1 is the other track. Starting it takes the media and the caption away from the
    // conversion, which runs on in the background.
    rig.player.PlaylistRowDoubleClicked(1);
    rig.tools.ReportProgress(50);
    const std::string caption = rig.player.GetStateFields().caption;
    // Without a script the fake programs succeed, so the conversion reaches its end and the copy
    // is made.
    rig.tools.RunPending();
    rig.tools.RunPending();

    EXPECT_EQ(rig.media.OpenPath(), other);
    EXPECT_EQ(rig.player.GetStateFields().caption, caption)
        << "the playing track keeps the caption";
    ASSERT_FALSE(rig.host.tips.empty());
    // The caption belongs to the playing track now, so the end of the conversion is told by a tip,
    // and the finished copy is not started.
    EXPECT_EQ(rig.host.tips.back().text, "处理完毕！");
    EXPECT_TRUE(std::filesystem::exists(rig.converted));
}

TEST(ConvertSpeed, ContinuingWhileTheMediaIsClosedForTheConversionStartsNoOtherTrack) {
    SpeedRig rig;
    // In this mode a track that has ended is started again. A closed media mistaken for an ended
    // one would show as further calls after the one Play.
    rig.player.ChoosePlayMode(PlayMode::RepeatOne);
    rig.player.ConvertSpeed();
    rig.media.TakeEvents();

    rig.player.ResumePlayback();
    for (int tick = 0; tick < 5; ++tick) {
        rig.player.PlaybackTick();
    }

    // The closed media has not played to its end: nothing is stopped, and
    // the play order starts nothing.
    EXPECT_EQ(rig.TakeCalls(), std::vector<Call>{Call::Play});
    // playingEntry counts from 1, so this is the entry in row 0.
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 1);
    rig.tools.RunPending();
    rig.tools.RunPending();
    EXPECT_EQ(rig.media.OpenPath(), rig.converted);
}

TEST(ConvertSpeed, CancellingEndsTheProgramsAndPlaysNothing) {
    SpeedRig rig;
    rig.player.ConvertSpeed();
    rig.TakeCalls();

    // Unlike StopConversion in the next test, this does not open the lesson again: no media call
    // follows at all.
    rig.player.CancelConversion();

    EXPECT_FALSE(rig.player.Converting());
    EXPECT_FALSE(rig.tools.Running());
    // With the program already ended, letting the fake run on must have no effect: no decoded copy
    // appears and nothing starts to play.
    rig.tools.RunPending();
    EXPECT_TRUE(rig.TakeCalls().empty());
    EXPECT_FALSE(std::filesystem::exists(rig.decoded));
}

// A conversion that fails, or that the learner stops with 停止, leaves the
// lesson where it stood: the same line, the same position, paused when it
// was paused; never back at 0:00.
TEST(ConvertSpeed, AFailedOrStoppedConversionLeavesTheLessonWhereItWas) {
    const struct {
        const char* name;
        bool paused;
        bool stop;  // 停止 while the decoder runs; else the decoder fails
    } cases[] = {
        {"a failure while playing", false, false},
        {"a failure while paused", true, false},
        {"停止 while playing", false, true},
        {"停止 while paused", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedRig rig;
        // The media moves in steps of 10 ms with a tick after each, so that the engine follows it
        // from line to line. 1700 ms lies in the second line, which runs from 1300 to 2600, hence
        // row 1 below.
        while (rig.media.PositionMs() < 1700) {
            rig.media.Advance(10);
            rig.player.PlaybackTick();
        }
        ASSERT_EQ(rig.player.Table().CurrentRow(), 1);
        if (c.paused) {
            rig.player.PausePlayback();
        }
        // Read after the optional pause and before ConvertSpeed closes the media; the reopened
        // lesson must stand at exactly this millisecond.
        const std::int64_t position = rig.media.PositionMs();

        rig.player.ConvertSpeed();
        ASSERT_TRUE(rig.tools.Running());
        if (c.stop) {
            rig.player.StopConversion();
            EXPECT_FALSE(rig.tools.Running());
            ASSERT_FALSE(rig.host.tips.empty());
            EXPECT_EQ(rig.host.tips.back().text, "已停止变速处理");
        } else {
            // No output at all and exit code 1: the decoder fails before it has written anything.
            rig.tools.RunPending({std::nullopt, 1, false, "cannot decode"});
        }

        EXPECT_FALSE(rig.player.Converting());
        EXPECT_EQ(rig.media.OpenPath(), rig.lesson);
        EXPECT_EQ(rig.media.PositionMs(), position);
        EXPECT_EQ(rig.player.Table().CurrentRow(), 1);
        // ConvertSpeed pauses the media itself, so the Player has to remember whether the lesson
        // was paused before. Otherwise a paused lesson would start to sound, or a playing one
        // would stay silent.
        EXPECT_EQ(rig.media.IsPaused(), c.paused);
        EXPECT_EQ(rig.player.GetStateFields().resumeEnabled, c.paused);
        EXPECT_FALSE(std::filesystem::exists(rig.decoded));
    }

    // With no conversion going, 停止 only says so.
    SpeedRig rig;
    rig.player.StopConversion();
    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, "没有正在进行的变速处理");
    EXPECT_TRUE(rig.TakeCalls().empty());
}

TEST(PlayConverted, ResumesResetsStopsClosesAndStartsTheHighlightedEntry) {
    SpeedRig rig;
    rig.player.ChooseRepeatCount("3");
    rig.player.PausePlayback();
    rig.TakeCalls();
    // The copy is laid down with its mark, as a finished conversion would leave it, so
    // PlayConverted is tried without running any program.
    std::ofstream(rig.converted, std::ios::binary) << OurCopyBytes(100);

    rig.player.PlayConverted();

    const std::vector<Call> calls = rig.TakeCalls();
    ASSERT_GE(calls.size(), 4u);
    // Resumed (played on), stopped, closed, then the copy opened and played.
    EXPECT_EQ(calls[0], Call::Play);
    // The first Stop must stand directly before the first Close. If both were missing, the two
    // sides would differ by one and the check would still fail.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), Call::Stop) - calls.begin() + 1,
              std::find(calls.begin(), calls.end(), Call::Close) - calls.begin());
    EXPECT_EQ(rig.media.OpenPath(), rig.converted);
    // The count of passes starts again at 0 while the chosen repeat count of 3 stays in force for
    // the copy.
    EXPECT_EQ(rig.player.GetStateFields().repeatCounter, "0");
    EXPECT_EQ(rig.player.GetStateFields().activeRepeatCount, "3");
    EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 1);
}

// 清除 in a folder of lessons, their copies and the learner's own WAV files.
TEST(ClearConvertedFiles, AsksHowManyCopiesThenDeletesOnlyThose) {
    // Twelve lessons with both copies: too many to name in the question.
    std::vector<std::string> manyLessons;
    std::vector<std::string> manyCopies;
    // A to L are twelve lessons with two copies each, which makes the 24 of the question: "part
    // A.mp3" has partA.wav and partA1.wav.
    for (char part = 'A'; part <= 'L'; ++part) {
        manyLessons.push_back(std::string("part ") + part + ".mp3");
        manyCopies.push_back(std::string("part") + part + ".wav");
        manyCopies.push_back(std::string("part") + part + "1.wav");
    }
    // The lessons have to be in the folder together with their copies, because a copy whose lesson
    // is gone is left alone. manyCopies stays as the list of what must disappear.
    manyLessons.insert(manyLessons.end(), manyCopies.begin(), manyCopies.end());
    // None of these may be counted or deleted. song.wav even has a lesson of its name beside it,
    // but .ogg is not an extension the conversion takes.
    const std::vector<std::string> learnersOwn{"my-own-recording.wav",     "OTHER.WAV", "notes.txt",
                                               ".x.vorlan-tmp-abc123.wav", "song.ogg",  "song.wav"};
    const struct {
        const char* name;
        std::vector<std::string> files;  // besides the rig's lesson and the learner's own
        bool yes;
        const char* question;  // its first line; empty: none is asked
        // The names are listed without regard to case: talk.wav comes before Unit21.wav, where
        // plain byte order would put the capital U first.
        std::vector<std::string> listed;
        const char* tip;  // empty: none
        std::vector<std::string> gone;
    } cases[] = {
        {"the lesson's copies",
         {"lesson1.wav", "lesson11.wav"},
         true,
         "将删除 2 个由本程序生成的变速文件：",
         {"lesson1.wav", "lesson11.wav"},
         "",
         {"lesson1.wav", "lesson11.wav"}},
        {"copies of other lessons in any case, and a copy whose lesson is gone stays",
         {"lesson1.wav", "Unit2.FLAC", "Unit21.wav", "talk.M4A", "talk.wav", "lesson2.wav"},
         true,
         "将删除 3 个由本程序生成的变速文件：",
         {"lesson1.wav", "talk.wav", "Unit21.wav"},
         "",
         {"lesson1.wav", "talk.wav", "Unit21.wav"}},
        {"answered No",
         {"lesson1.wav", "lesson11.wav"},
         false,
         "将删除 2 个由本程序生成的变速文件：",
         {"lesson1.wav", "lesson11.wav"},
         "",
         {}},
        {"many copies are counted, not named",
         manyLessons,
         true,
         "将删除 24 个由本程序生成的变速文件",
         {},
         "",
         manyCopies},
        {"no copies: nothing to ask", {}, true, "", {}, "此文件夹中没有由本程序生成的变速文件", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedRig rig;
        for (const std::string& name : learnersOwn) {
            std::ofstream(rig.folder + "/" + name) << "x";
        }
        for (const std::string& name : c.files) {
            // Only the .wav files of the case get the bytes of a marked copy. The learner's own
            // files above hold just "x", so they differ from copies in content as well as in name.
            std::ofstream(rig.folder + "/" + name, std::ios::binary)
                << (name.ends_with(".wav") ? OurCopyBytes(100) : "x");
        }
        std::filesystem::create_directories(rig.folder + "/sub");
        std::ofstream(rig.folder + "/sub/lesson1.wav") << "x";
        const std::vector<std::string> before = FolderNames(rig.folder);
        rig.host.answer = c.yes;

        rig.player.ClearConvertedFiles();

        // The folder is opened once in every case, also when there is nothing to delete or the
        // answer is No.
        EXPECT_EQ(rig.host.openedFolders, std::vector<std::string>{rig.folder + "/"});
        if (*c.question == '\0') {
            EXPECT_TRUE(rig.host.questions.empty());
        } else {
            ASSERT_EQ(rig.host.questions.size(), 1u);
            std::string expected = c.question;
            if (!c.listed.empty()) {
                // The names follow after an empty line, one a line. When the copies are only
                // counted, this part is left out and the place comes straight after the first
                // line.
                expected += "\r\n";
                for (const std::string& name : c.listed) {
                    expected += "\r\n" + name;
                }
            }
            expected += "\r\n\r\n位置：‘" + rig.folder + "/’\r\n其他WAV文件不会删除。";
            EXPECT_EQ(rig.host.questions[0], expected);
            EXPECT_EQ(rig.host.questionTitles, std::vector<std::string>{"Vorlan提示"});
            EXPECT_EQ(rig.host.questionIcons, std::vector<QuestionIcon>{QuestionIcon::Information});
        }
        if (*c.tip == '\0') {
            EXPECT_TRUE(rig.host.tips.empty());
        } else {
            ASSERT_EQ(rig.host.tips.size(), 1u);
            EXPECT_EQ(rig.host.tips[0].text, c.tip);
            EXPECT_EQ(rig.host.tips[0].tip, Tip::CopyClearing);
        }
        // What should be left is the earlier listing without the deleted names, in the same order,
        // so one comparison finds both a file deleted wrongly and one that should have gone.
        std::vector<std::string> left;
        for (const std::string& name : before) {
            if (std::find(c.gone.begin(), c.gone.end(), name) == c.gone.end()) {
                left.push_back(name);
            }
        }
        EXPECT_EQ(FolderNames(rig.folder), left);
        EXPECT_TRUE(std::filesystem::exists(rig.folder + "/sub/lesson1.wav"));
        // The caption reports a deletion only if a question was asked and answered with yes; the
        // comparison below also fails when it appears without one.
        const bool deleted = c.yes && *c.question != '\0';
        EXPECT_EQ(rig.player.GetStateFields().caption == "删除完毕！", deleted);
    }
}

TEST(ClearConvertedFiles, DeletesOnlyInTheFolderTheLessonWasLoadedFrom) {
    const struct {
        const char* name;
        bool replaced;  // another folder stands at the lesson folder's path
        const char* tip;
    } cases[] = {
        {"the folder was replaced by another", true, "清除失败：这已不是载入课程时的那个文件夹"},
        {"the folder is gone", false, "清除失败：无法打开文件夹：文件或文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedRig rig;
        // The folder loaded with the lesson lives on under another name, so its path now leads to
        // nothing or, in the first case, to a new folder.
        std::filesystem::rename(rig.folder, rig.dir.File("moved"));
        if (c.replaced) {
            std::filesystem::create_directories(rig.folder);
            // The new folder has the same file names as the old one, so names alone cannot tell
            // them apart: the folder itself must be recognised as a different one.
            for (const char* name : {"lesson 1.mp3", "lesson1.wav", "lesson11.wav"}) {
                std::ofstream(rig.folder + "/" + name) << "x";
            }
        }
        const std::vector<std::string> before = FolderNames(rig.folder);

        rig.player.ClearConvertedFiles();

        ASSERT_EQ(rig.host.tips.size(), 1u);
        EXPECT_EQ(rig.host.tips[0].text, c.tip);
        EXPECT_EQ(rig.host.tips[0].tip, Tip::CopyClearing);
        // The folder is checked before the question, so the learner is not asked about files that
        // will not be deleted.
        EXPECT_TRUE(rig.host.questions.empty());
        EXPECT_EQ(FolderNames(rig.folder), before);
        EXPECT_NE(rig.player.GetStateFields().caption, "删除完毕！");
    }
}

TEST(ClearConvertedFiles, BeforeAnyEntryWasStartedOnlySaysSo) {
    // No entry has been started in this rig, so there is no lesson folder to open or search.
    PlayerRig rig;

    rig.player.ClearConvertedFiles();

    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, "请双击选择文件后再删除！");
    EXPECT_EQ(rig.host.tips[0].tip, Tip::CopyClearing);
    EXPECT_TRUE(rig.host.openedFolders.empty());
    EXPECT_TRUE(rig.host.questions.empty());
}

TEST(ClearConvertedFiles, StopsAndClosesThePlayingCopyFirst) {
    SpeedRig rig;
    rig.player.ConvertSpeed();
    rig.tools.RunPending();
    rig.tools.RunPending();
    // The rest means something only if the copy itself is open, as it is this file that clearing
    // is about to delete.
    ASSERT_EQ(rig.media.OpenPath(), rig.converted);
    rig.TakeCalls();

    rig.player.ClearConvertedFiles();

    const std::vector<Call> calls = rig.TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), Call::Stop), calls.end());
    // Close is the last call: after the deletion neither the copy nor the lesson is opened again.
    EXPECT_EQ(calls.back(), Call::Close);
    EXPECT_FALSE(rig.media.IsPlaying());
    // A period of 0 means that the playback timer is off; it is 1 while a track plays.
    EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 0);
    EXPECT_FALSE(std::filesystem::exists(rig.converted));
}

}  // namespace
}  // namespace vorlan::test
