// The two languages of a bilingual line as the box and the lyrics window show
// them, by the learner's display choice, the pause and the pass; the words of
// a word-timed line followed as the media reaches them; a file without
// translations shown as it stands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/display/LanguageChoice.h"
#include "core/player/Player.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

// No row has a bar and no two share a time, so this file has no translations and its lines are
// shown whole. The last row ends in \r\n as well, yet the box shows "World" without it, as the
// plainPairOfLines case expects.
constexpr char kPlain[] = "[00:01.00]Hello\r\n[00:03.00]World\r\n";
// One row holds both languages, the original before the bar and the translation after it; the bar
// itself is not shown.
constexpr char kBars[] = "[00:01.00]Excuse me!|打扰一下！\r\n[00:03.00]Thanks|谢谢\r\n";
// A line and its translation with one time, as lyric sites give them.
constexpr char kPairs[] =
    "[00:01.00]tic-tac-tic 遊んで\r\n[00:01.00]叮咚铛咚叮 来玩耍吧\r\n"
    "[00:03.00]Next\r\n[00:03.00]下一个\r\n";

// Playing is the state just after the load. MiddlePass and LastPass are passes 2 and 3 of 3, which
// the test sets by hand.
enum class Moment { Playing, Paused, MiddlePass, LastPass };

// One row of the table below: the settings the player gets before the load, the moment brought
// about after it, and the texts that must then stand in the box and in the lyrics window.
struct DisplayCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* lrc;
    LanguageChoice choice;
    // True shows one line at a time; false puts two lines in the box, and in these cases the
    // lyrics window then gets nothing.
    bool singleLine;
    Moment moment;
    const char* box;
    std::vector<std::string> translations;  // the box's smaller lines
    const char* lyricsFirst;                // nullptr: the lyrics window is not fed
    const char* lyricsSecond;
};

// The lyrics texts differ in their ends: a line without a translation arrives as it stands,
// "Hello\r\n", while a split one arrives in halves without line ends. An empty lyricsSecond means
// that the window was fed with a blank second text, not that it was left alone. With
// TranslationOnly the translation moves up to the first text, and the box still marks it as a
// smaller line.
const DisplayCase kCases[] = {
    {"plainBoth",
     kPlain,
     LanguageChoice::Both,
     true,
     Moment::Playing,
     "Hello\r\n",
     {},
     "Hello\r\n",
     ""},
    {"plainTranslationOnly",
     kPlain,
     LanguageChoice::TranslationOnly,
     true,
     Moment::Playing,
     "Hello\r\n",
     {},
     "Hello\r\n",
     ""},
    {"plainPairOfLines",
     kPlain,
     LanguageChoice::TranslationWhenPaused,
     false,
     Moment::Paused,
     "Hello\r\nWorld",
     {},
     nullptr,
     nullptr},
    {"barsBoth",
     kBars,
     LanguageChoice::Both,
     true,
     Moment::Playing,
     "Excuse me!\r\n打扰一下！\r\n",
     {"打扰一下！"},
     "Excuse me!",
     "打扰一下！"},
    {"barsOriginalOnly",
     kBars,
     LanguageChoice::OriginalOnly,
     true,
     Moment::Paused,
     "Excuse me!\r\n",
     {},
     "Excuse me!",
     ""},
    {"barsTranslationOnly",
     kBars,
     LanguageChoice::TranslationOnly,
     true,
     Moment::Playing,
     "打扰一下！\r\n",
     {"打扰一下！"},
     "打扰一下！",
     ""},
    {"barsWhenPausedPlaying",
     kBars,
     LanguageChoice::TranslationWhenPaused,
     true,
     Moment::Playing,
     "Excuse me!\r\n",
     {},
     "Excuse me!",
     ""},
    {"barsWhenPausedPaused",
     kBars,
     LanguageChoice::TranslationWhenPaused,
     true,
     Moment::Paused,
     "Excuse me!\r\n打扰一下！\r\n",
     {"打扰一下！"},
     "Excuse me!",
     "打扰一下！"},
    {"barsWhenPausedMiddlePass",
     kBars,
     LanguageChoice::TranslationWhenPaused,
     true,
     Moment::MiddlePass,
     "Excuse me!\r\n",
     {},
     "Excuse me!",
     ""},
    {"barsWhenPausedLastPass",
     kBars,
     LanguageChoice::TranslationWhenPaused,
     true,
     Moment::LastPass,
     "Excuse me!\r\n打扰一下！\r\n",
     {"打扰一下！"},
     "Excuse me!",
     "打扰一下！"},
    {"barsPairOfLines",
     kBars,
     LanguageChoice::Both,
     false,
     Moment::Playing,
     "Excuse me!\r\n打扰一下！\r\nThanks\r\n谢谢\r\n",
     {"打扰一下！", "谢谢"},
     nullptr,
     nullptr},
    {"barsPairOfLinesOriginalOnly",
     kBars,
     LanguageChoice::OriginalOnly,
     false,
     Moment::Playing,
     "Excuse me!\r\nThanks\r\n",
     {},
     nullptr,
     nullptr},
    {"pairsBoth",
     kPairs,
     LanguageChoice::Both,
     true,
     Moment::Playing,
     "tic-tac-tic 遊んで\r\n叮咚铛咚叮 来玩耍吧\r\n",
     {"叮咚铛咚叮 来玩耍吧"},
     "tic-tac-tic 遊んで",
     "叮咚铛咚叮 来玩耍吧"},
    // The pair of rows is one line, also where the box shows lines by twos.
    {"pairsPairOfLines",
     kPairs,
     LanguageChoice::Both,
     false,
     Moment::Playing,
     "tic-tac-tic 遊んで\r\n叮咚铛咚叮 来玩耍吧\r\n",
     {"叮咚铛咚叮 来玩耍吧"},
     nullptr,
     nullptr},
    {"pairsWhenPausedPlaying",
     kPairs,
     LanguageChoice::TranslationWhenPaused,
     true,
     Moment::Playing,
     "tic-tac-tic 遊んで\r\n",
     {},
     "tic-tac-tic 遊んで",
     ""},
};

class BilingualDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(BilingualDisplayTest, ShowsTheLanguagesChosen) {
    const DisplayCase& c = GetParam();
    test::PlayerRig rig;
    rig.media.SetMediaLengthMs(10'000);
    // The languages, the single-line setting and the repeat count are all set before the track is
    // loaded, so the Playing cases check the first display itself, with no refresh in between.
    rig.player.ChooseLanguages(c.choice);
    rig.player.SetSingleLineCheck(c.singleLine);
    rig.SetRepeat("3");
    rig.LoadTrack(rig.WriteSubtitles("lesson", c.lrc));
    switch (c.moment) {
        case Moment::Playing:
            break;
        case Moment::Paused:
            rig.player.PausePlayback();
            break;
        case Moment::MiddlePass:
        case Moment::LastPass:
            // Editing the counters spares playing the line three times. With a count of 3, counter
            // "2" is a middle pass and "3" the last, which brings the translation just as a pause
            // does.
            test::EditFields(rig.player).activeRepeatCount = "3";
            test::EditFields(rig.player).repeatCounter = c.moment == Moment::LastPass ? "3" : "2";
            // The box was filled at the load, before the counters were edited, so the line has to
            // be shown again for them to count.
            rig.player.ShowCurrentLine();
            break;
    }
    const std::string& box = rig.player.GetStateFields().subtitleBoxText;
    EXPECT_EQ(box, c.box);
    std::vector<std::string> smaller;
    // Spans are byte offsets into the UTF-8 text, the end not included. In barsBoth "Excuse
    // me!\r\n" takes 12 bytes and the five characters of the translation 15, so the span from 12
    // to 27 gives it without its line end.
    for (const TextSpan& span : rig.player.BoxLook().translations) {
        smaller.push_back(box.substr(span.begin, span.end - span.begin));
    }
    EXPECT_EQ(smaller, c.translations);
    // Returns before the back() calls below, which need at least one entry.
    if (c.lyricsFirst == nullptr) {
        EXPECT_TRUE(rig.lyrics.lines.empty());
        return;
    }
    ASSERT_FALSE(rig.lyrics.lines.empty());
    // Only the latest text counts, because the load may have fed the window before the pause or
    // the pass was set.
    EXPECT_EQ(rig.lyrics.lines.back(), c.lyricsFirst);
    EXPECT_EQ(rig.lyrics.seconds.back(), c.lyricsSecond);
}

INSTANTIATE_TEST_SUITE_P(Display, BilingualDisplayTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) {
                             return std::string(info.param.name);
                         });

// Tries LanguagesShown without a player, for each choice with the four mixes of pause and last
// pass.
TEST(LanguagesShown, ALineWithoutTranslationIsShownWholeWhateverTheChoice) {
    const BilingualText plain = SplitBilingual("Hello\r\n");
    const BilingualText bilingual = SplitBilingual("Hello|你好\r\n");
    for (const LanguageChoiceItem& item : kLanguageChoices) {
        for (const bool paused : {false, true}) {
            for (const bool lastPass : {false, true}) {
                SCOPED_TRACE(std::string(item.text) + (paused ? " paused" : "") +
                             (lastPass ? " last pass" : ""));
                // The original stays even with TranslationOnly, since the line would otherwise be
                // blank.
                EXPECT_EQ(LanguagesShown(item.choice, plain, paused, lastPass),
                          (ShownLanguages{true, false}));
                const ShownLanguages shown =
                    LanguagesShown(item.choice, bilingual, paused, lastPass);
                EXPECT_EQ(shown.original, item.choice != LanguageChoice::TranslationOnly);
                // With TranslationWhenPaused either condition is enough: a line still playing on
                // its last pass shows both languages, on an earlier pass only the original.
                EXPECT_EQ(shown.translation,
                          item.choice == LanguageChoice::Both ||
                              item.choice == LanguageChoice::TranslationOnly ||
                              (item.choice == LanguageChoice::TranslationWhenPaused &&
                               (paused || lastPass)));
            }
        }
    }
}

TEST(BilingualDisplay, TheTranslationComesWithThePauseAndGoesWithTheResume) {
    test::PlayerRig rig;
    rig.media.SetMediaLengthMs(10'000);
    rig.player.ChooseLanguages(LanguageChoice::TranslationWhenPaused);
    rig.LoadTrack(rig.WriteSubtitles("lesson", kBars));
    // A reference to the player's own fields, so the checks after each action read the current
    // text without fetching it again.
    const StateFields& s = rig.player.GetStateFields();
    EXPECT_EQ(s.subtitleBoxText, "Excuse me!\r\n");
    // The first Record pauses the playback and puts the line into the notebook; the second one
    // below resumes, and the translation goes again.
    rig.player.RunStudyAction(StudyAction::Record);  // ←
    EXPECT_EQ(s.subtitleBoxText, "Excuse me!\r\n打扰一下！\r\n");
    EXPECT_EQ(rig.lyrics.seconds.back(), "打扰一下！");
    // The notebook keeps the whole line, with its lesson and time.
    EXPECT_EQ(s.notebookText, "Excuse me!|打扰一下！ 〔lesson.mp3 00:01.00〕\r\n");
    rig.player.RunStudyAction(StudyAction::Record);
    EXPECT_EQ(s.subtitleBoxText, "Excuse me!\r\n");
    EXPECT_EQ(rig.lyrics.seconds.back(), "");
    // Another choice shows at once.
    rig.player.ChooseLanguages(LanguageChoice::Both);
    EXPECT_EQ(s.subtitleBoxText, "Excuse me!\r\n打扰一下！\r\n");
}

TEST(BilingualDisplay, AWordTimedLineIsFollowedWordByWord) {
    test::PlayerRig rig;
    rig.media.SetMediaLengthMs(10'000);
    rig.LoadTrack(rig.WriteSubtitles(
        "lesson", "[00:00.00]<00:00.40>Good <00:01.00>morning<00:01.80>\r\n[00:03.00]Next\r\n"));
    const struct {
        std::int64_t ms;
        // The highlight covers the word being spoken and the space after it: "Good " is 5 bytes,
        // "Good morning" 12. Once the closing tag at 1800 is reached the line end is covered too,
        // which makes 14.
        std::size_t filled;  // bytes of "Good morning\r\n" in the highlight
        // Without the space that the highlight includes; empty before the first word and after the
        // closing tag.
        const char* spoken;  // underlined in the box
        // The closing tag counts as a time to wake for, so "morning" has 1800 here; -1 means that
        // no word time is left.
        std::int64_t nextWordMs;
    } steps[] = {
        {0, 0, "", 400},        {400, 5, "Good", 1000},
        {900, 5, "Good", 1000}, {1000, 12, "morning", 1800},
        {1800, 14, "", -1},
    };
    std::int64_t at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        // Advance takes a distance, not a position, so the steps move the media by 0, 400, 500,
        // 100 and 800 ms.
        rig.media.Advance(step.ms - at);
        at = step.ms;
        rig.player.PlaybackTick();
        ASSERT_FALSE(rig.lyrics.filled.empty());
        EXPECT_EQ(rig.lyrics.lines.back(), "Good morning\r\n");
        EXPECT_EQ(rig.lyrics.filled.back(), std::optional<std::size_t>(step.filled));
        const TextSpan spoken = rig.player.BoxLook().spokenWord;
        EXPECT_EQ(rig.player.GetStateFields().subtitleBoxText.substr(spoken.begin,
                                                                     spoken.end - spoken.begin),
                  step.spoken);
        // The timer wakes for the next word.
        if (step.nextWordMs >= 0) {
            // Only an upper limit, as waking earlier does no harm. At 900 the sleep may last 100
            // ms at most, or "morning" would light up late.
            EXPECT_LE(rig.player.TickSleepMs(), step.nextWordMs - step.ms);
        }
    }
    // A line without word tags is highlighted as ever.
    rig.media.Advance(3100 - at);
    rig.player.PlaybackTick();
    rig.player.PlaybackTick();
    EXPECT_EQ(rig.lyrics.lines.back(), "Next");
    // No value at all marks a line without word times, unlike the 0 of the first step, where a
    // word-timed line waits for its first word.
    EXPECT_EQ(rig.lyrics.filled.back(), std::nullopt);
}

// The words move with their lines: a time correction shifts them, a speed
// copy's times scale them.
TEST(BilingualDisplay, TheWordsFollowTheirLinesTimes) {
    // The last word has no closing tag, so it fills the line to its end at once: 14 bytes, not the
    // 12 of the test above.
    constexpr char kWords[] = "[00:01.00]<00:01.00>Good <00:02.00>morning\r\n[00:04.00]x\r\n";
    test::PlayerRig rig;
    rig.media.SetMediaLengthMs(10'000);
    rig.LoadTrack(rig.WriteSubtitles("lesson", kWords));
    rig.player.ChooseTimeOffset("+200");
    rig.player.ApplyTimeCorrection();
    EXPECT_EQ(rig.player.Table().Start(0), "1200");
    // 2100 lies between the written time of "morning", 2000, and the corrected one, 2200; words
    // that had not moved with their line would already give 14.
    rig.media.Advance(2100);
    rig.player.PlaybackTick();
    EXPECT_EQ(rig.lyrics.filled.back(), std::optional<std::size_t>(5));  // "Good " only
    rig.media.Advance(100);
    rig.player.PlaybackTick();
    EXPECT_EQ(rig.lyrics.filled.back(), std::optional<std::size_t>(14));

    test::PlayerRig slower;
    slower.media.SetMediaLengthMs(10'000);
    const std::string audio = slower.WriteSubtitles("lesson", kWords);
    // Both fields are set before the load, which then takes the file for a speed copy and
    // stretches its times.
    test::EditFields(slower.player).speedText = "-100";  // twice as long
    test::EditFields(slower.player).convertedWavText = audio;
    slower.LoadTrack(audio);
    // The factor is read back from the first line, written at 1000 ms, so the test does not rest
    // on its exact value.
    const double scale = slower.player.Table().StartMs(0) / 1000;
    // With a factor of 1 the checks below would pass on words that were never scaled.
    ASSERT_GT(scale, 1.0);
    // Looks 10 ms before and then 10 ms after the second word is due, which leaves room for
    // rounding; with a factor of 2 that is 3990 and 4010.
    slower.media.Advance(static_cast<std::int64_t>(2000 * scale) - 10);
    slower.player.PlaybackTick();
    EXPECT_EQ(slower.lyrics.filled.back(), std::optional<std::size_t>(5));
    slower.media.Advance(20);
    slower.player.PlaybackTick();
    EXPECT_EQ(slower.lyrics.filled.back(), std::optional<std::size_t>(14));
}

// The note needs both a mode that treats odd and even rows differently and rows that hold two
// languages. kPairs gets none because its languages stand in separate rows, and 默认 gets none even
// with kBars.
TEST(BilingualDisplay, TheParityModesTipSaysWhenEachRowHoldsBothLanguages) {
    const std::string note = "本课字幕每一行都同时含有原文和译文";
    const struct {
        const char* lrc;
        const char* mode;
        bool said;
    } cases[] = {
        {kBars, "静音跟读(奇数行)", true},
        {kBars, "中文读一次(偶数行)", true},
        {kBars, "默认", false},
        {kPlain, "静音跟读(奇数行)", false},
        {kPairs, "静音(奇数行)1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.lrc);
        test::PlayerRig rig;
        rig.LoadTrack(rig.WriteSubtitles("lesson", c.lrc));
        rig.player.ChooseRepeatMode(c.mode);
        ASSERT_FALSE(rig.host.tips.empty());
        EXPECT_EQ(rig.host.tips.back().text.find(note) != std::string::npos, c.said);
        // The mode's help comes first and the note, if there is one, after it. The result of
        // FindRepeatMode is used unchecked, so the table may hold only modes it knows.
        EXPECT_TRUE(rig.host.tips.back().text.starts_with(FindRepeatMode(c.mode)->help));
    }
}

}  // namespace
}  // namespace vorlan
