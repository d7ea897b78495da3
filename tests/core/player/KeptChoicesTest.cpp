// The learner's choices and place, kept in the settings file from one run to
// the next: each choice made in one run is back in the next, taken back as
// choosing it does but without its tip; a value that is not one of the
// control's items gives the start value; the other lines of the settings file
// keep their bytes; the entry and line that played at the close are loaded
// again, paused at the line's start, ready to go on with one key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/media/Volume.h"
#include "core/player/Player.h"
#include "core/settings/ProfileFile.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

std::string SettingsPath(const test::PlayerRig& rig) {
    return rig.dataDir + "/字体设置.ini";
}

// A run of the player on `rig`'s data folder up to the point where the
// learner can act, as the window runs it.
void Start(test::PlayerRig& rig) {
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
}

// One choice the learner makes, and how the next run shows it.
struct ChoiceCase {
    const char* name;
    const char* control;
    std::function<void(Player&)> choose;
    std::function<bool(const StateFields&)> shown;
};

const ChoiceCase kChoices[] = {
    {"repeatMode", "repeatModeBox", [](Player& p) { p.ChooseRepeatMode("静音跟读(全部)"); },
     [](const StateFields& s) { return s.repeatModeText == "静音跟读(全部)"; }},
    {"repeatCount", "repeatCountBox", [](Player& p) { p.ChooseRepeatCount("100"); },
     [](const StateFields& s) { return s.repeatCountText == "100"; }},
    {"timeOffset", "timeOffsetBox", [](Player& p) { p.ChooseTimeOffset("+300"); },
     [](const StateFields& s) { return s.timeOffsetText == "+300"; }},
    {"speed", "speedBox", [](Player& p) { p.ChooseSpeed("-100"); },
     [](const StateFields& s) { return s.speedText == "-100"; }},
    {"speedCheck", "speedCheck", [](Player& p) { p.SetSpeedCheck(true); },
     [](const StateFields& s) { return s.speedChecked; }},
    {"realTimeSpeed", "speedMenu", [](Player& p) { p.SetRealTimeSpeed(true); },
     [](const StateFields& s) { return s.realTimeSpeedChecked; }},
    {"singleLineCheck", "singleLineCheck", [](Player& p) { p.SetSingleLineCheck(false); },
     [](const StateFields& s) { return !s.singleLineChecked; }},
    {"lyricsFontName", "lyricsFontNameBox", [](Player& p) { p.ChooseLyricsFontName("楷体"); },
     [](const StateFields& s) { return s.lyricsFontNameText == "楷体"; }},
    {"lyricsFontSize", "lyricsFontSizeBox", [](Player& p) { p.ChooseLyricsFontSize("300"); },
     [](const StateFields& s) { return s.lyricsFontSizeText == "300"; }},
    {"volume", "volumeSlider", [](Player& p) { p.SetVolumeSlider(0); },
     [](const StateFields& s) { return s.volumePercent == 0; }},
    {"playModeOff", "playModeMenu", [](Player& p) { p.ChoosePlayMode(PlayMode::InOrder); },
     [](const StateFields& s) { return s.playMode == PlayMode::None; }},
    {"playModeRandom", "playModeMenu", [](Player& p) { p.ChoosePlayMode(PlayMode::Random); },
     [](const StateFields& s) { return s.playMode == PlayMode::Random; }},
    {"hotkeysOff", "hotkeyMenu",
     [](Player& p) {
         test::FakeHotkeys hotkeys;
         p.ChooseHotkeys(HotkeyChoice::Off, hotkeys);
     },
     [](const StateFields& s) { return s.hotkeyChoice == HotkeyChoice::Off; }},
    {"speakPause", "speakPauseMenu", [](Player& p) { p.ChooseSpeakPause("1.5× 句长"); },
     [](const StateFields& s) { return s.speakPauseText == "1.5× 句长"; }},
    {"speedSteps", "speedStepsMenu", [](Player& p) { p.ChooseSpeedSteps("0.5→0.75→1.0"); },
     [](const StateFields& s) { return s.speedStepsText == "0.5→0.75→1.0"; }},
    {"recordVoice", "recordVoiceAction", [](Player& p) { p.SetRecordVoice(true); },
     [](const StateFields& s) { return s.recordVoiceChecked; }},
    {"hotkeysWithControl", "hotkeyMenu",
     [](Player& p) {
         test::FakeHotkeys hotkeys;
         p.ChooseHotkeys(HotkeyChoice::ControlArrows, hotkeys);
     },
     [](const StateFields& s) { return s.hotkeyChoice == HotkeyChoice::ControlArrows; }},
    {"languagesWhenPaused", "languageMenu",
     [](Player& p) { p.ChooseLanguages(LanguageChoice::TranslationWhenPaused); },
     [](const StateFields& s) {
         return s.languageChoice == LanguageChoice::TranslationWhenPaused;
     }},
    {"originalOnly", "languageMenu",
     [](Player& p) { p.ChooseLanguages(LanguageChoice::OriginalOnly); },
     [](const StateFields& s) { return s.languageChoice == LanguageChoice::OriginalOnly; }},
};

TEST(KeptChoices, EachChoiceIsBackAfterARestartWithoutItsTip) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.name);
        test::PlayerRig first;
        Start(first);
        c.choose(first.player);
        ASSERT_TRUE(first.player.ShutDown(first.hotkeys));

        test::PlayerRig next(first.dataDir);
        Start(next);
        EXPECT_TRUE(c.shown(next.player.GetStateFields()));
        EXPECT_TRUE(next.host.tips.empty());
        // Every other choice is at its start value.
        const StateFields start;
        for (const ChoiceCase& other : kChoices) {
            if (std::string_view(other.control) != c.control) {
                EXPECT_EQ(other.shown(next.player.GetStateFields()), other.shown(start))
                    << other.name;
            }
        }
    }
}

// What restoring does beyond the field: the volume rule of the control, the
// lyrics window shown or hidden, the lyrics font applied.
TEST(KeptChoices, RestoringDoesWhatChoosingDoes) {
    test::PlayerRig first;
    Start(first);
    first.player.SetVolumeSlider(20);
    first.player.SetSingleLineCheck(false);
    first.player.ChooseLyricsFontName("黑体");
    first.player.ChooseLyricsFontSize("40");
    first.player.ChooseSpeed("-30");
    first.player.SetRealTimeSpeed(true);
    ASSERT_TRUE(first.player.ShutDown(first.hotkeys));

    test::PlayerRig next(first.dataDir);
    Start(next);
    EXPECT_EQ(next.media.DeviceValue(), DeviceVolumeValue(20, 20));
    EXPECT_FALSE(next.lyrics.visible);
    ASSERT_FALSE(next.lyrics.fonts.empty());
    EXPECT_EQ(next.lyrics.fonts.back().family, "黑体");
    EXPECT_DOUBLE_EQ(next.media.Speed(), 0.7);
    EXPECT_DOUBLE_EQ(next.player.PlaybackSpeed(), 0.7);
    EXPECT_NE(next.player.TakeChanges() & kControlsChanged, 0u);  // the window shows them
}

// A follow-reading mode over every row leaves the sound as it is when chosen;
// the default mode turns it on: kept or chosen alike.
TEST(KeptChoices, ARestoredModeKeepsTheVolumeRuleOfItsChoice) {
    for (const char* mode : {"静音跟读(全部)", "默认"}) {
        SCOPED_TRACE(mode);
        test::PlayerRig restored;
        ASSERT_TRUE(WriteProfileString(SettingsPath(restored), "学习设置", "复读方式", mode));
        restored.player.MuteOutput();
        Start(restored);
        test::PlayerRig chosen;
        chosen.player.MuteOutput();
        chosen.player.ChooseRepeatMode(mode);
        EXPECT_EQ(restored.media.IsMuted(), chosen.media.IsMuted());
        EXPECT_EQ(restored.media.DeviceValue(), chosen.media.DeviceValue());
    }
}

TEST(KeptChoices, AValueThatIsNoItemGivesTheStartValue) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"复读方式", "静音"},   {"复读方式", ""},
        {"复读次数", "0"},      {"复读次数", "51"},
        {"复读次数", "2次"},    {"时间修正", "-600"},
        {"时间修正", "100"},    {"变速数值", "+35"},
        {"变速", "是"},         {"变速", "1"},
        {"单行字幕", "false"},  {"歌词字体", "宋体"},
        {"歌词字号", "71"},     {"音量", "101"},
        {"音量", "-1"},         {"音量", "50.5"},
        {"音量", "abc"},        {"播放模式", "顺序"},
        {"播放模式", ""},       {"实时变速", "是"},
        {"实时变速", ""},       {"热键", "方向键"},
        {"热键", "关"},         {"跟读停顿", "3× 句长"},
        {"跟读停顿", "1×句长"}, {"逐遍变速", "0.75→1.25"},
        {"逐遍变速", ""},       {"双语显示", "原文"},
        {"双语显示", ""},       {"录下我的跟读", "是"},
    };
    const StateFields start;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        test::PlayerRig rig;
        ASSERT_TRUE(WriteProfileString(SettingsPath(rig), "学习设置", c.key, c.value));
        Start(rig);
        const StateFields& s = rig.player.GetStateFields();
        EXPECT_EQ(s.repeatModeText, start.repeatModeText);
        EXPECT_EQ(s.repeatCountText, start.repeatCountText);
        EXPECT_EQ(s.timeOffsetText, start.timeOffsetText);
        EXPECT_EQ(s.speakPauseText, start.speakPauseText);
        EXPECT_EQ(s.speedStepsText, start.speedStepsText);
        EXPECT_EQ(s.recordVoiceChecked, start.recordVoiceChecked);
        EXPECT_EQ(s.speedText, start.speedText);
        EXPECT_EQ(s.speedChecked, start.speedChecked);
        EXPECT_EQ(s.realTimeSpeedChecked, start.realTimeSpeedChecked);
        EXPECT_EQ(s.singleLineChecked, start.singleLineChecked);
        EXPECT_EQ(s.lyricsFontNameText, start.lyricsFontNameText);
        EXPECT_EQ(s.lyricsFontSizeText, start.lyricsFontSizeText);
        EXPECT_EQ(s.volumePercent, start.volumePercent);
        EXPECT_EQ(s.playMode, start.playMode);
        EXPECT_EQ(s.hotkeyChoice, start.hotkeyChoice);
        EXPECT_EQ(s.languageChoice, start.languageChoice);
        EXPECT_TRUE(rig.host.tips.empty());
    }
}

TEST(KeptChoices, AFreshDataFolderStartsOnTheStartValuesAndWritesNothing) {
    test::PlayerRig rig;
    Start(rig);
    const StateFields start;
    const StateFields& s = rig.player.GetStateFields();
    EXPECT_EQ(s.repeatModeText, "默认");
    EXPECT_EQ(s.repeatCountText, "1");
    EXPECT_EQ(s.timeOffsetText, "-100");
    EXPECT_EQ(s.speedText, "+30");
    EXPECT_EQ(s.lyricsFontNameText, "微软雅黑");
    EXPECT_EQ(s.lyricsFontSizeText, "70");
    EXPECT_EQ(s.volumePercent, start.volumePercent);
    EXPECT_EQ(s.playMode, PlayMode::InOrder);
    EXPECT_TRUE(s.singleLineChecked);
    EXPECT_FALSE(s.speedChecked);
    EXPECT_FALSE(s.realTimeSpeedChecked);
    EXPECT_DOUBLE_EQ(rig.media.Speed(), 1.0);
    EXPECT_FALSE(FileExists(SettingsPath(rig)));
}

// A choice writes its own section; every other line of the file, the display
// settings and the learner's own notes, keeps its bytes; the file stays
// GB18030.
TEST(KeptChoices, OtherLinesOfTheSettingsFileAreUntouched) {
    test::PlayerRig rig;
    const std::string before = Utf8ToGb18030(
        "; 我的设置\r\n[字幕框设置]\r\n字体名称=楷体\r\n\r\n[官网]\r\n主页 = "
        "http://example.org\r\n");
    ASSERT_TRUE(WriteFileAtomic(SettingsPath(rig), before));
    Start(rig);
    rig.player.ChooseRepeatMode("静音(奇数行)2");
    const std::optional<std::string> after = ReadFileBytes(SettingsPath(rig));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->substr(0, before.size()), before);
    EXPECT_NE(after->find(Utf8ToGb18030("[学习设置]\r\n复读方式=静音(奇数行)2\r\n")),
              std::string::npos);
    EXPECT_EQ(ReadProfileString(SettingsPath(rig), "字幕框设置", "字体名称", ""), "楷体");
}

// A second instance reads the choices but never writes them.
// The settings file's identity and time of change: a new value once per
// write, each of which renames a new file into place.
std::tuple<ino_t, std::int64_t, std::int64_t> FileStamp(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1'000'000'000 + st.st_ctim.tv_nsec};
}

std::string KeptVolume(const test::PlayerRig& rig) {
    return ReadProfileString(SettingsPath(rig), "学习设置", "音量", "(missing)");
}

TEST(KeptChoices, AVolumeRampIsKeptAtMostOnceASecondAndAtTheClose) {
    test::PlayerRig rig;
    Start(rig);
    const auto began = std::chrono::steady_clock::now();
    int writes = 0;
    auto stamp = FileStamp(SettingsPath(rig));
    for (int step = 1; step <= 2000; ++step) {
        rig.player.SetVolumeSlider(step * 7 % 101);
        rig.player.KeepSetVolume();  // as the status timer may, meanwhile
        const auto now = FileStamp(SettingsPath(rig));
        writes += now != stamp ? 1 : 0;
        stamp = now;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began)
            .count();
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 1 + seconds + 1);
    ASSERT_TRUE(rig.player.ShutDown(rig.hotkeys));
    EXPECT_EQ(KeptVolume(rig), std::to_string(2000 * 7 % 101)) << "the last one, at the close";
}

TEST(KeptChoices, AVolumeThatWaitsIsKeptOnceItsSecondIsOver) {
    test::PlayerRig rig;
    Start(rig);
    rig.player.SetVolumeSlider(30);
    EXPECT_EQ(KeptVolume(rig), "30");
    rig.player.SetVolumeSlider(40);
    rig.player.KeepSetVolume();
    EXPECT_EQ(KeptVolume(rig), "30") << "within the second";
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    rig.player.KeepSetVolume();
    EXPECT_EQ(KeptVolume(rig), "40");
    // Any other choice keeps the volume with it.
    rig.player.SetVolumeSlider(50);
    rig.player.ChooseRepeatCount("5");
    EXPECT_EQ(KeptVolume(rig), "50");
}

TEST(KeptChoices, NothingIsWrittenBeforeTheDataFolderIsHeld) {
    test::PlayerRig rig;
    rig.player.StartUp(rig.hotkeys);
    rig.player.ChooseRepeatCount("3");
    rig.player.SetVolumeSlider(10);
    EXPECT_FALSE(FileExists(SettingsPath(rig)));
}

// ---- The place.

constexpr const char* kLesson =
    "[00:01.00]one\r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:04.00]four\r\n";

// A lesson in the rig's folder, listed in its playlist: "lesson.mp3" (an
// empty file: the virtual player reads none) with four lines a second apart.
std::string ListLesson(test::PlayerRig& rig, const std::string& name = "lesson") {
    const std::string audio = rig.WriteSubtitles(name, kLesson);
    std::ofstream(audio) << "";
    rig.player.AddPlaylistEntry(audio);
    return audio;
}

// Plays the highlighted entry until `row` is the current line.
void PlayToRow(test::PlayerRig& rig, int row) {
    rig.media.SetMediaLengthMs(6000);
    rig.player.PlaylistRowDoubleClicked(rig.player.GetPlaylist().SelectedRow());
    for (int step = 0; step < 600 && rig.player.Table().CurrentRow() != row; ++step) {
        rig.media.Advance(10);
        rig.player.PlaybackTick();
    }
    ASSERT_EQ(rig.player.Table().CurrentRow(), row);
}

// A run on `rig` that plays its one lesson to `row` and closes; returns the
// lesson's path.
std::string CloseAtRow(test::PlayerRig& rig, int row) {
    Start(rig);
    const std::string lesson = ListLesson(rig);
    rig.player.SelectPlaylistRow(0);
    PlayToRow(rig, row);
    EXPECT_TRUE(rig.player.ShutDown(rig.hotkeys));
    return lesson;
}

TEST(KeptPlace, TheNextStartIsPausedAtTheLineWhereTheLastEnded) {
    // Also a lesson named in bytes of GBK ("你好"), which are no UTF-8: the
    // place is found by the bytes it was written as.
    for (const char* name : {"lesson", "\xC4\xE3\xBA\xC3"}) {
        SCOPED_TRACE(name);
        test::PlayerRig first;
        Start(first);
        first.player.AddPlaylistEntry("/elsewhere/other.mp3");
        const std::string lesson = ListLesson(first, name);
        first.player.SelectPlaylistRow(1);
        PlayToRow(first, 2);
        ASSERT_TRUE(first.player.ShutDown(first.hotkeys));

        test::PlayerRig next(first.dataDir);
        next.media.SetMediaLengthMs(6000);
        Start(next);
        next.player.ReturnToLastPlace();
        const StateFields& s = next.player.GetStateFields();
        EXPECT_EQ(next.player.GetPlaylist().SelectedRow(), 1);
        EXPECT_EQ(next.player.GetPlaylist().playingEntry, 2);
        EXPECT_EQ(next.player.Table().CurrentRow(), 2);
        EXPECT_EQ(s.currentLineNoText, "3");
        EXPECT_EQ(next.media.OpenPath(), lesson);
        EXPECT_TRUE(next.media.IsPaused());
        EXPECT_EQ(next.media.PositionMs(), 3000);
        EXPECT_TRUE(s.resumeEnabled);
        EXPECT_FALSE(s.pauseEnabled);
        EXPECT_EQ(s.playbackTimerPeriod, 0);
        EXPECT_TRUE(next.host.tips.empty());

        // One key goes on from there, and the engine follows the lines on.
        next.player.OnHotkey(next.player.HotkeyId(kLeftKey));
        EXPECT_TRUE(next.media.IsPlaying());
        EXPECT_FALSE(next.media.IsPaused());
        EXPECT_EQ(next.media.PositionMs(), 3000);
        EXPECT_EQ(next.player.GetStateFields().playbackTimerPeriod, 1);
        for (int step = 0; step < 150 && next.player.Table().CurrentRow() == 2; ++step) {
            next.media.Advance(10);
            next.player.PlaybackTick();
        }
        EXPECT_EQ(next.player.Table().CurrentRow(), 3);
    }
}

// What the next start finds, and what it does then: nothing at all unless
// the kept entry is still listed and its file is there.
TEST(KeptPlace, AnEntryThatIsGoneIsPassedOverSilently) {
    const struct {
        const char* name;
        std::function<void(test::PlayerRig&, const std::string&)> change;
    } cases[] = {
        {"fileRemoved",
         [](test::PlayerRig&, const std::string& lesson) { std::filesystem::remove(lesson); }},
        {"entryDeleted",
         [](test::PlayerRig& rig, const std::string&) {
             rig.player.SelectPlaylistRow(0);
             rig.player.DeleteSelectedEntry();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PlayerRig first;
        const std::string lesson = CloseAtRow(first, 1);
        test::PlayerRig between(first.dataDir);
        Start(between);
        c.change(between, lesson);
        ASSERT_TRUE(between.player.ShutDown(between.hotkeys));

        test::PlayerRig next(first.dataDir);
        Start(next);
        next.player.TakeChanges();
        next.player.ReturnToLastPlace();
        EXPECT_FALSE(next.media.IsOpen());
        EXPECT_EQ(next.player.GetPlaylist().playingEntry, 0);
        EXPECT_TRUE(next.host.tips.empty());
        EXPECT_EQ(next.player.GetStateFields().caption, std::string(kProductName));
    }
}

// A kept line beyond the subtitles (the file was shortened meanwhile), or
// one that is no number, gives the lesson's first line.
TEST(KeptPlace, ALineThatIsNoLongerThereGivesTheFirst) {
    for (const char* line : {"9", "0", "x"}) {
        SCOPED_TRACE(line);
        test::PlayerRig rig;
        const std::string lesson = ListLesson(rig);
        ASSERT_TRUE(WriteProfileStrings(SettingsPath(rig), "学习设置",
                                        {{"播放文件", lesson}, {"播放行", line}}));
        rig.media.SetMediaLengthMs(6000);
        Start(rig);
        rig.player.ReturnToLastPlace();
        EXPECT_EQ(rig.player.Table().CurrentRow(), 0);
        EXPECT_TRUE(rig.media.IsPaused());
        EXPECT_EQ(rig.media.PositionMs(), 1000);
    }
}

// A lesson without subtitles gets its lines from its pauses, afresh in every
// run: the next start waits at the start of the line it was closed on, and
// that line is current once the lines are found again.
TEST(KeptPlace, ALessonWithoutSubtitlesWaitsAtTheKeptLineUntilItsLinesAreFound) {
    const std::vector<PauseLine> lines = {{450, 600, 2800}, {3600, 3750, 6700}, {6875, 7025, 9650}};
    test::PlayerRig first;
    Start(first);
    const std::string talk = first.dir.File("talk.mp3");
    std::ofstream(talk) << "";
    first.player.AddPlaylistEntry(talk);
    first.player.SelectPlaylistRow(0);
    first.media.SetMediaLengthMs(12000);
    first.player.PlaylistRowDoubleClicked(0);
    first.media.Advance(4000);
    first.player.TakePauseLines(first.host.pauseSearches.back().search, lines);
    ASSERT_EQ(first.player.Table().CurrentRow(), 1);
    ASSERT_TRUE(first.player.ShutDown(first.hotkeys));

    test::PlayerRig next(first.dataDir);
    next.media.SetMediaLengthMs(12000);
    Start(next);
    next.player.ReturnToLastPlace();
    ASSERT_EQ(next.host.pauseSearches.size(), 1u);
    EXPECT_EQ(next.player.Table().RowCount(), 0);
    EXPECT_TRUE(next.media.IsPaused());
    EXPECT_EQ(next.media.PositionMs(), 3600);
    EXPECT_TRUE(next.player.GetStateFields().resumeEnabled);
    next.player.TakePauseLines(next.host.pauseSearches.back().search, lines);
    EXPECT_EQ(next.player.Table().CurrentRow(), 1);
    EXPECT_TRUE(next.media.IsPaused());
}

// A close with nothing started keeps the place of the run before.
TEST(KeptPlace, AClosingWithNothingPlayedKeepsTheLastPlace) {
    test::PlayerRig first;
    const std::string lesson = CloseAtRow(first, 3);
    test::PlayerRig idle(first.dataDir);
    Start(idle);
    ASSERT_TRUE(idle.player.ShutDown(idle.hotkeys));

    test::PlayerRig next(first.dataDir);
    next.media.SetMediaLengthMs(6000);
    Start(next);
    next.player.ReturnToLastPlace();
    EXPECT_EQ(next.media.OpenPath(), lesson);
    EXPECT_EQ(next.player.Table().CurrentRow(), 3);
}

}  // namespace
}  // namespace vorlan
