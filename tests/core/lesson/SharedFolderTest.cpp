// What another account that shares a lesson folder with the learner can make
// the subtitle correction and the saving of found lines do: nothing to the
// learner's other files. The learner works in a process of its own account;
// the other account changes the shared folder between the learner's steps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SubtitleTestFiles.h"
#include "core/player/Player.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "support/OtherAccount.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

using test::AccountProcess;
using test::kLearner;
using test::kOtherAccount;

// The first number of each entry is the start in milliseconds that ends up in the saved time tag;
// the other two do not show in the file the last test reads back.
const std::vector<PauseLine> kFoundLines = {{450, 600, 2800}, {3600, 3750, 6700}};

// A learner's private home with files worth stealing or spoiling, and a
// lesson folder the learner shares with a study group (mode 2775).
class SharedFolderTest : public ::testing::Test {
  public:
    // Skipping here also keeps the test body from running, so the tests can rely on both accounts
    // being usable.
    void SetUp() override {
        if (!test::CanSwitchAccounts()) {
            GTEST_SKIP() << "switching accounts needs root";
        }
        // Both accounts must be able to pass through the base folder to reach the share, whatever
        // mode it was created with.
        ASSERT_EQ(::chmod(base_.Path().c_str(), 0755), 0);
        // Parents stand before their children, because create_directory makes one level at a time.
        for (const char* folder : {"home", "home/.aws", "home/.config", "home/.config/autostart",
                                   "home/lessons", "home/lessons/texts"}) {
            ASSERT_TRUE(std::filesystem::create_directory(base_.File(folder)));
            ASSERT_EQ(::chown(base_.File(folder).c_str(), kLearner.uid, kLearner.gid), 0);
            // Mode 0700 shuts the other account out of the home, so a link into it can only be
            // followed with the learner's own rights.
            ASSERT_EQ(::chmod(base_.File(folder).c_str(), 0700), 0);
        }
        LearnersFile("home/.bashrc", kBashrc);
        LearnersFile("home/.aws/credentials", kCredentials);
        FreshShare();
    }

    // The study group's lesson folder, made anew and empty.
    void FreshShare() const {
        // remove_all accepts a folder that does not exist yet, as on the first call, and removes a
        // planted link itself without touching what it leads to.
        std::filesystem::remove_all(Share());
        ASSERT_TRUE(std::filesystem::create_directory(Share()));
        ASSERT_EQ(::chown(Share().c_str(), kLearner.uid, test::kStudyGroup), 0);
        // The group may write and there is no sticky bit, so a member of the group can rename over
        // or unlink even a file the learner owns. PlantLink and the removal case depend on that.
        ASSERT_EQ(::chmod(Share().c_str(), 02775), 0);
    }

    std::string Home(const std::string& name) const { return base_.File("home/" + name); }
    std::string Share() const { return base_.File("share"); }
    std::string Shared(const std::string& name) const { return Share() + "/" + name; }

    // The name is relative to the base folder, not to the home, so this also puts lessons into the
    // share. The test process writes the file and then hands it to the learner.
    void LearnersFile(const std::string& name, const std::string& bytes) const {
        const std::string path = base_.File(name);
        test::WriteBytes(path, bytes);
        ASSERT_EQ(::chown(path.c_str(), kLearner.uid, kLearner.gid), 0);
    }

    // The learner's player, made in the learner's process by its first step.
    static std::shared_ptr<test::PlayerRig> NewRig() { return std::make_shared<test::PlayerRig>(); }

    // The last tip the learner's player showed.
    static std::string LastTip(const test::PlayerRig& rig) {
        return rig.host.tips.empty() ? std::string("(no tip)") : rig.host.tips.back().text;
    }

    // Done by the other account: `link` in the shared folder comes to lead to
    // `target`, in place of whatever stood there.
    void PlantLink(const std::string& target, const std::string& link) const {
        // symlink fails when the name is taken, so the link is made under a temporary name and
        // renamed into place. rename replaces the entry itself and does not follow a link standing
        // there.
        EXPECT_EQ(test::RunAs(kOtherAccount,
                              [&] {
                                  const std::string temporary = link + ".new";
                                  if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
                                      ::rename(temporary.c_str(), link.c_str()) != 0) {
                                      return std::string("cannot plant the link");
                                  }
                                  return std::string("planted");
                              }),
                  "planted");
    }

    static constexpr const char* kBashrc = "alias ls='ls --color'\n";
    // The closing bracket after the first byte matters: CorrectSubtitleText returns a text to save
    // for such input, even without time tags. The last word is the marker searched for in the
    // share.
    static constexpr const char* kCredentials = "[default]\naws_secret_access_key=SECRET\n";
    test::TempDir base_;
};

TEST_F(SharedFolderTest, ACorrectionWritesNeitherThroughASwappedLinkNorTheTextOfAFileGone) {
    const struct {
        const char* name;
        // The other account's doing before the learner loads the lesson
        // (nothing when null) and after it.
        std::function<void(const SharedFolderTest&)> before;
        // Called without a null check, so each case has to set it.
        std::function<void(const SharedFolderTest&)> after;
    } cases[] = {
        {"the file swapped for a link to the learner's shell start-up", nullptr,
         [](const SharedFolderTest& t) { t.PlantLink(t.Home(".bashrc"), t.Shared("lesson.lrc")); }},
        {"a link to the learner's keys, read at loading, removed since",
         [](const SharedFolderTest& t) {
             t.PlantLink(t.Home(".aws/credentials"), t.Shared("lesson.lrc"));
         },
         [](const SharedFolderTest& t) {
             EXPECT_EQ(
                 test::RunAs(
                     kOtherAccount,
                     [&] { return std::to_string(::unlink(t.Shared("lesson.lrc").c_str())); }),
                 "0");
         }},
        {"a link to the learner's keys, left in place", nullptr,
         [](const SharedFolderTest& t) {
             // Loading still reads the plain lesson here; only the correction meets the link.
             t.PlantLink(t.Home(".aws/credentials"), t.Shared("lesson.lrc"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A link left by the previous case has to go first, since writing the next lesson.lrc
        // would follow it into the home.
        FreshShare();
        LearnersFile("share/lesson.lrc", "[00:01.00]Hello\r\n[00:02.00]World\r\n");
        if (c.before) {
            c.before(*this);
        }
        // Both steps capture this pointer, so the second works on the player the first one made.
        // Declared before the process object, it also outlives the steps.
        std::shared_ptr<test::PlayerRig> rig;
        AccountProcess learner(kLearner, {[&] {
                                              rig = NewRig();
                                              rig->LoadTrack(Shared("lesson.mp3"));
                                              return std::to_string(rig->player.Table().RowCount());
                                          },
                                          [&] {
                                              // Choosing an offset shows a tip of its own. If the
                                              // correction then showed none, LastTip would return
                                              // that one and the check for the failure text would
                                              // fail.
                                              rig->player.ChooseTimeOffset("+100");
                                              rig->player.ApplyTimeCorrection();
                                              return LastTip(*rig);
                                          }});
        learner.Next();
        // This has to stay between the two Next calls: the file changes after it was read and
        // before it is written.
        c.after(*this);
        const std::string tip = learner.Next();

        EXPECT_TRUE(tip.starts_with("保存失败：")) << tip;
        EXPECT_EQ(test::ReadBytes(Home(".bashrc")), kBashrc);
        EXPECT_EQ(test::ReadBytes(Home(".aws/credentials")), kCredentials);
        for (const auto& entry : std::filesystem::directory_iterator(Share())) {
            // Reading a link left in place would lead to the credentials and find the marker, so
            // only real files are searched, including any the correction might leave behind.
            if (!entry.is_symlink()) {
                EXPECT_EQ(test::ReadBytes(entry.path().string()).find("SECRET"), std::string::npos)
                    << entry.path();
            }
        }
    }
}

TEST_F(SharedFolderTest, FoundLinesAreNotSavedThroughALinkLeadingIntoTheLearnersHome) {
    // The first target does not exist, so a write through the link would create it; the second
    // exists and would be overwritten.
    for (const char* target : {"home/.config/autostart/x.desktop", "home/.bashrc"}) {
        SCOPED_TRACE(target);
        FreshShare();
        std::shared_ptr<test::PlayerRig> rig;
        AccountProcess learner(kLearner, {[&] {
                                              rig = NewRig();
                                              rig->LoadTrack(Shared("lesson6.mp3"));
                                              return std::string("loaded");
                                          },
                                          [&] {
                                              // The lines are handed in as the answer to the
                                              // latest search, so loading the track must already
                                              // have asked for one.
                                              rig->player.TakePauseLines(
                                                  rig->host.pauseSearches.back().search,
                                                  kFoundLines);
                                              rig->player.SavePauseLines();
                                              return LastTip(*rig);
                                          }});
        ASSERT_EQ(learner.Next(), "loaded");
        PlantLink(base_.File(target), Shared("lesson6.lrc"));
        const std::string tip = learner.Next();

        EXPECT_TRUE(tip.starts_with("保存失败：")) << tip;
        EXPECT_FALSE(std::filesystem::exists(Home(".config/autostart/x.desktop")));
        EXPECT_EQ(test::ReadBytes(Home(".bashrc")), kBashrc);
    }
}

// The learner's own links in the learner's own folders are followed as
// before: the file they lead to is corrected, and found lines replace it.
TEST_F(SharedFolderTest, TheLearnersOwnLinksInTheLearnersOwnFolderStillWork) {
    const std::string text = Home("lessons/texts/lesson.lrc");
    LearnersFile("home/lessons/texts/lesson.lrc", "[00:01.00]a\r\n");
    LearnersFile("home/lessons/texts/talk.lrc", "old notes\r\n");
    std::shared_ptr<test::PlayerRig> rig;
    const std::string result = test::RunAs(kLearner, [&] {
        // The relative targets resolve from the folder holding the link, here home/lessons.
        if (::symlink("texts/lesson.lrc", Home("lessons/lesson.lrc").c_str()) != 0 ||
            ::symlink("texts/talk.lrc", Home("lessons/talk.lrc").c_str()) != 0) {
            return std::string("no links");
        }
        rig = NewRig();
        rig->LoadTrack(Home("lessons/lesson.mp3"));
        rig->player.ChooseTimeOffset("+100");
        rig->player.ApplyTimeCorrection();
        // Kept now, because loading and saving the second track adds further tips.
        std::string tips = LastTip(*rig);
        rig->LoadTrack(Home("lessons/talk.mp3"));
        rig->player.TakePauseLines(rig->host.pauseSearches.back().search, kFoundLines);
        rig->player.SavePauseLines();
        // The step hands back a single string, so both tips and the last question are joined with
        // a bar.
        return tips + "|" + LastTip(*rig) + "|" +
               (rig->host.questions.empty() ? "" : rig->host.questions.back());
    });

    EXPECT_EQ(result, "修改完毕，已保存歌词！|已保存为talk.lrc|“talk.lrc”已经存在（它链接到“" +
                          Home("lessons/texts/talk.lrc") +
                          "”）。\r\n要用按停顿分出的句子替换它吗？");
    EXPECT_EQ(test::ReadBytes(text), "[00:01.10]a\r\n");
    // 450 ms becomes 00:00.45 and 3600 ms becomes 00:03.60; the old notes are gone.
    EXPECT_EQ(test::ReadBytes(Home("lessons/texts/talk.lrc")),
              "[00:00.45]第1句\r\n[00:03.60]第2句\r\n");
    // The correction reached the target without putting a plain file in the link's place.
    EXPECT_TRUE(std::filesystem::is_symlink(Home("lessons/lesson.lrc")));
}

}  // namespace
}  // namespace vorlan
