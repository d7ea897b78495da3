// The learner's recordings of the lines: the last one of each line kept, and
// saved as WAV files in the notebook's folder of the day, never beside the
// lesson and never over an earlier file.
#include "core/study/VoiceTakes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/text/FileIO.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

namespace fs = std::filesystem;

// Year, month, day, hour, minute. The date must stay the one spelled out in the fixture's `day`;
// the time of day does not show in a folder name.
constexpr LocalDateTime kMorning{2027, 1, 3, 9, 5};

// `row` counts from 0, while file names count from 1. All samples share one value, so a test can
// rebuild the expected WAV bytes from a count and a value.
VoiceTake Take(const std::string& lesson, int row, std::size_t samples, std::int16_t value = 100) {
    return {{lesson, row}, {kVoiceSampleRate, std::vector<std::int16_t>(samples, value)}, {}};
}

// Row 11 becomes 第12句, and copy 1 carries no number while copy 2 adds "(2)". Only the last
// extension of the last path part is dropped: "/lessons/x.mp3.y/a.b.wav" gives "a.b", and the
// leading dot of ".hidden" starts no extension.
TEST(VoiceTakesTest, NamesTheFileAfterTheLessonAndTheLine) {
    struct NameCase {
        const char* lesson;
        int row;
        int copy;
        const char* expected;
    };
    const NameCase cases[] = {
        {"/lessons/lesson1.mp3", 0, 1, "lesson1-第1句-我的跟读.wav"},
        {"/lessons/新概念 第3课.MP3", 11, 1, "新概念 第3课-第12句-我的跟读.wav"},
        {"/lessons/x.mp3.y/a.b.wav", 2, 1, "a.b-第3句-我的跟读.wav"},
        {"/lessons/noext", 0, 2, "noext-第1句-我的跟读(2).wav"},
        {"/lessons/.hidden", 4, 10, ".hidden-第5句-我的跟读(10).wav"},
        {"lesson.mp3", 0, 1, "lesson-第1句-我的跟读.wav"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(VoiceTakeFileName(c.lesson, c.row, c.copy), c.expected) << c.lesson;
    }
}

// Months and days are not padded with zeros, and neither the first nor the last minute of a day
// shifts the date.
TEST(VoiceTakesTest, NamesTheDayFolderAsTheNotebookDates) {
    EXPECT_EQ(VoiceDayFolderName({2019, 3, 15, 9, 5}), "2019年3月15日");
    EXPECT_EQ(VoiceDayFolderName({2027, 12, 31, 23, 59}), "2027年12月31日");
    EXPECT_EQ(VoiceDayFolderName({2027, 1, 3, 0, 0}), "2027年1月3日");
}

// Each case replays its steps on a store of its own, then looks up lines by lesson and row
// together: row 0 of a.mp3 and row 0 of b.mp3 are separate recordings.
TEST(VoiceTakesTest, KeepsTheLastRecordingOfEachLine) {
    struct Step {
        enum { Keep, Forget } op;
        const char* lesson;
        int row;
        std::size_t samples;  // Keep: the take's samples
    };
    struct Expected {
        const char* lesson;
        int row;
        // An absent value differs from 0: a take of no samples is not stored, so a line that only
        // got such a take has no recording at all.
        std::optional<std::size_t> samples;  // nothing: no recording
    };
    struct StoreCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<Expected> expected;
    };
    const StoreCase cases[] = {
        {"one take per line",
         {{Step::Keep, "a.mp3", 0, 10}, {Step::Keep, "a.mp3", 1, 20}, {Step::Keep, "b.mp3", 0, 30}},
         {{"a.mp3", 0, 10}, {"a.mp3", 1, 20}, {"b.mp3", 0, 30}, {"a.mp3", 2, {}}}},
        {"a later take replaces the earlier",
         {{Step::Keep, "a.mp3", 0, 10}, {Step::Keep, "a.mp3", 0, 40}},
         {{"a.mp3", 0, 40}}},
        {"a take without samples keeps the earlier",
         {{Step::Keep, "a.mp3", 0, 10}, {Step::Keep, "a.mp3", 0, 0}, {Step::Keep, "a.mp3", 1, 0}},
         {{"a.mp3", 0, 10}, {"a.mp3", 1, {}}}},
        {"a lesson's lines forgotten, the others kept",
         {{Step::Keep, "a.mp3", 0, 10},
          {Step::Keep, "a.mp3", 5, 10},
          {Step::Keep, "b.mp3", 0, 30},
          {Step::Forget, "a.mp3", 0, 0},
          {Step::Keep, "a.mp3", 1, 50}},
         {{"a.mp3", 0, {}}, {"a.mp3", 5, {}}, {"a.mp3", 1, 50}, {"b.mp3", 0, 30}}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceTakes takes;
        for (const Step& step : c.steps) {
            if (step.op == Step::Keep) {
                takes.Keep(Take(step.lesson, step.row, step.samples));
            } else {
                // The step's row and samples play no part here; rows 0 and 5 of a.mp3 both go, and
                // a take kept afterwards is stored as usual.
                takes.ForgetLesson(step.lesson);
            }
        }
        for (const Expected& e : c.expected) {
            const VoiceRecording* found = takes.Find({e.lesson, e.row});
            // Stops the test on a mismatch, so `*e.samples` below is read only when it holds a
            // value.
            ASSERT_EQ(found != nullptr, e.samples.has_value()) << e.lesson << " " << e.row;
            if (found != nullptr) {
                EXPECT_EQ(found->samples.size(), *e.samples) << e.lesson << " " << e.row;
            }
        }
    }
}

// The lesson and the notebook lie in separate temporary folders, so a file written beside the
// lesson would show. The paths are built from the members above them, so the declaration order
// matters.
class VoiceTakesSaveTest : public testing::Test {
  protected:
    test::TempDir data;
    test::TempDir lessons;
    const std::string notebook = data.File("记错本");
    const std::string day = notebook + "/2027年1月3日";
    const std::string lesson = lessons.File("lesson.mp3");
    VoiceTakes takes;
};

TEST_F(VoiceTakesSaveTest, WritesAPrivateWavInTheFolderOfTheDay) {
    takes.Keep(Take(lesson, 3, 1600, -7));
    std::string error;
    const std::string path = takes.Save({lesson, 3}, notebook, kMorning, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(path, day + "/lesson-第4句-我的跟读.wav");
    const WavHeader header = ReadWavHeader(path);
    EXPECT_EQ(header.kind, WavKind::Playable);
    EXPECT_EQ(header.sampleRate, kVoiceSampleRate);
    // 1600 samples in 100 ms, that is 16 samples per millisecond; the 160 and 320 samples of the
    // next test are 10 and 20 ms.
    EXPECT_EQ(header.LengthMs(), 100);
    EXPECT_EQ(ReadFileBytes(path),
              MonoPcmWavBytes(std::vector<std::int16_t>(1600, -7), kVoiceSampleRate));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from the mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(day.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing beside the lesson.
    EXPECT_TRUE(fs::is_empty(lessons.Path()));
}

TEST_F(VoiceTakesSaveTest, NeverReplacesAnEarlierFileAndSavesATakeOnce) {
    takes.Keep(Take(lesson, 0, 160));
    const std::string first = takes.Save({lesson, 0}, notebook, kMorning);
    EXPECT_EQ(takes.Save({lesson, 0}, notebook, kMorning), first) << "the same take again";
    // Counts the folder's entries, since an equal path alone would not reveal a second copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(day), fs::directory_iterator()), 1);

    // A new take of the same line is saved anew, under the next free number. Its different length
    // tells the two files apart.
    takes.Keep(Take(lesson, 0, 320));
    const std::string second = takes.Save({lesson, 0}, notebook, kMorning);
    EXPECT_EQ(second, day + "/lesson-第1句-我的跟读(2).wav");
    EXPECT_EQ(ReadWavHeader(first).LengthMs(), 10);
    EXPECT_EQ(ReadWavHeader(second).LengthMs(), 20);

    // A file the learner deleted is written again.
    fs::remove(second);
    // The first file still holds the plain name, so the take returns to "(2)".
    EXPECT_EQ(takes.Save({lesson, 0}, notebook, kMorning), second);
    EXPECT_EQ(ReadWavHeader(second).LengthMs(), 20);

    // Another day, another folder.
    EXPECT_EQ(SaveVoiceTake(notebook, {2027, 1, 4, 8, 0}, {lesson, 0}, *takes.Find({lesson, 0})),
              notebook + "/2027年1月4日/lesson-第1句-我的跟读.wav");
}

TEST_F(VoiceTakesSaveTest, SaysWhyNothingWasSaved) {
    std::string error;
    // An empty path means that nothing was saved; the reason goes to `error`, which other calls
    // leave out.
    EXPECT_EQ(takes.Save({lesson, 0}, notebook, kMorning, &error), "");
    EXPECT_EQ(error, "这一句还没有录音");

    takes.Keep(Take(lesson, 0, 160));
    // Opening a file creates no parent folders, so the notebook must exist before the blocking
    // file can be written.
    fs::create_directories(notebook);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // save is tried.
    std::ofstream(day) << "a file where the folder of the day belongs";
    EXPECT_EQ(takes.Save({lesson, 0}, notebook, kMorning, &error), "");
    EXPECT_NE(error.find("无法创建文件夹"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(day), "a file where the folder of the day belongs");
}

}  // namespace
}  // namespace vorlan
