// 字体设置.ini as the Player keeps it: read once at start-up and held, written
// once per change with every key of that change, other lines untouched; read
// again only after another program changed it; and something at its path that
// is no readable file is said once at start-up and never replaced.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/player/Player.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

// Counts, through inotify, how often a file of a folder is opened and how
// often a file is renamed into its place (a whole-file write).
class FileWatch {
  public:
    FileWatch(const std::string& folder, std::string name)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWatch() { ::close(fd_); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    struct Counts {
        int opens = 0;
        int writes = 0;
        bool operator==(const Counts&) const = default;
    };
    // What happened to the file since the last call.
    Counts Take() {
        Counts counts;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                return counts;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) {
                    counts.opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                    // A rename into place, or a file written where it stands.
                    counts.writes += (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0 ? 1 : 0;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
    std::string name_;
};

void PrintTo(const FileWatch::Counts& c, std::ostream* os) {
    *os << c.opens << " opens, " << c.writes << " writes";
}

constexpr char kSettingsName[] = "字体设置.ini";

// A settings file with what a learner's file may hold besides our keys:
// comments, a section of another program, bytes that are no GB18030, LF and
// CR LF lines.
const std::string kOtherLines = Utf8ToGb18030(
                                    "; 我的设置\r\n[其他程序]\r\nA=1\r\n\r\n[字幕框设置]\r\n"
                                    "字体名称=楷体\r\n; 注释\r\n") +
                                "junk=\xFF\x80\n[官网]\r\n主页=https://example.org/\r\n";

std::vector<std::string> LinesOf(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        lines.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The lines of `bytes` but the header of `section` and the lines of `keys`.
std::vector<std::string> LinesBut(std::string_view bytes, std::string_view section,
                                  const std::vector<std::string>& keys) {
    std::vector<std::string> kept;
    for (std::string& line : LinesOf(bytes)) {
        const std::string text = Gb18030ToUtf8(line);
        bool changed = text.starts_with("[" + std::string(section) + "]");
        for (const std::string& key : keys) {
            changed = changed || text.starts_with(key + "=");
        }
        if (!changed) {
            kept.push_back(std::move(line));
        }
    }
    return kept;
}

struct ChangeCase {
    const char* name;
    std::function<void(test::PlayerRig&)> change;
    std::string section;
    std::vector<std::pair<std::string, std::string>> keys;  // as written
};

// The kept choices as a start leaves them, with the check box and the volume
// as given.
std::vector<std::pair<std::string, std::string>> ChoiceKeys(std::string singleLine,
                                                            std::string volume) {
    const StateFields start;
    return {{"复读方式", start.repeatModeText},
            {"复读次数", start.repeatCountText},
            {"时间修正", start.timeOffsetText},
            {"跟读停顿", start.speakPauseText},
            {"逐遍变速", start.speedStepsText},
            {"录下我的跟读", "假"},
            {"变速数值", start.speedText},
            {"变速", "假"},
            {"实时变速", "假"},
            {"单行字幕", std::move(singleLine)},
            {"歌词字体", start.lyricsFontNameText},
            {"歌词字号", start.lyricsFontSizeText},
            {"音量", std::move(volume)},
            {"播放模式", "顺序播放"},
            {"热键", "方向键（全局）"},
            {"双语显示", "双语"}};
}

class SettingsChangeTest : public testing::TestWithParam<ChangeCase> {};

// Start-up opens the file once; a change opens it no more and writes it once,
// with every key of the change; every other line keeps its bytes.
TEST_P(SettingsChangeTest, OneReadingAtStartUpOneWritingPerChange) {
    const ChangeCase& c = GetParam();
    test::PlayerRig rig;
    const std::string path = rig.dataDir + "/" + kSettingsName;
    ASSERT_TRUE(WriteFileAtomic(path, kOtherLines));
    FileWatch watch(rig.dataDir, kSettingsName);
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{1, 0})) << "start-up";
    rig.player.OpenHomePages();
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{0, 0})) << "home pages";

    c.change(rig);
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{0, 1})) << "the change";

    const std::optional<std::string> bytes = ReadFileBytes(path);
    watch.Take();  // this reading
    ASSERT_TRUE(bytes.has_value());
    const ProfileText written{std::string(*bytes)};
    std::vector<std::string> keys;
    for (const auto& [key, value] : c.keys) {
        EXPECT_EQ(written.Get(c.section, key), value) << key;
        keys.push_back(key);
    }
    EXPECT_EQ(LinesBut(*bytes, c.section, keys), LinesBut(kOtherLines, c.section, keys));

    // The next change starts from what the first wrote.
    rig.player.ChooseTimeOffset("+100");
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{0, 1})) << "a second change";
    const std::optional<std::string> again = ReadFileBytes(path);
    ASSERT_TRUE(again.has_value());
    const ProfileText second{std::string(*again)};
    for (const auto& [key, value] : c.keys) {
        if (key != "时间修正") {
            EXPECT_EQ(second.Get(c.section, key), value) << key;
        }
    }
    EXPECT_EQ(second.Get("学习设置", "时间修正"), "+100");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettingsChangeTest,
    testing::Values(ChangeCase{"CheckBox",
                               [](test::PlayerRig& rig) { rig.player.SetSingleLineCheck(false); },
                               "学习设置", ChoiceKeys("假", "50")},
                    // A volume is kept at most once a second: the one set is kept once
                    // that second has passed.
                    ChangeCase{"Volume",
                               [](test::PlayerRig& rig) {
                                   rig.player.SetVolumeSlider(40);
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1100));
                                   rig.player.KeepSetVolume();
                               },
                               "学习设置", ChoiceKeys("真", "40")},
                    ChangeCase{"BoxFont",
                               [](test::PlayerRig& rig) {
                                   FontSpec font;
                                   font.name = "黑体";
                                   font.size = 20;
                                   font.underline = true;
                                   rig.host.chosenFont = font;
                                   rig.player.ChooseFont(DisplayTarget::Box);
                               },
                               "字幕框设置",
                               {{"字体名称", "黑体"},
                                {"字体大小", "20"},
                                {"字体加粗", "假"},
                                {"字体倾斜", "假"},
                                {"字体删除线", "假"},
                                {"字体下划线", "真"}}},
                    ChangeCase{"TableColour",
                               [](test::PlayerRig& rig) {
                                   rig.player.ApplyColour(DisplayTarget::Table, 65280);
                               },
                               "字幕列表颜色配置",
                               {{"字幕列表背景颜色", "65280"}, {"字幕列表文本背景色", "65280"}}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// An edit another program made while the player runs is read before the next
// change and kept by it; an unchanged file is not read again.
TEST(SettingsFile, AnEditMadeMeanwhileIsKept) {
    test::PlayerRig rig;
    const std::string path = rig.dataDir + "/" + kSettingsName;
    ASSERT_TRUE(WriteFileAtomic(path, kOtherLines));
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    FileWatch watch(rig.dataDir, kSettingsName);
    const std::string edited = kOtherLines + "\r\n[另一个]\r\nB=2\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, edited));
    watch.Take();

    rig.player.SetSingleLineCheck(true);
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{1, 1}));
    const std::optional<std::string> bytes = ReadFileBytes(path);
    watch.Take();  // this reading
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->starts_with(edited));
    EXPECT_EQ(ProfileText(std::string(*bytes)).Get("学习设置", "单行字幕"), "真");

    rig.player.SetSingleLineCheck(false);
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{0, 1}));
}

// A file too large to wait for is written on the settings file's own
// thread: once its writes are done, it holds every change of a quick run of
// clicks, the last one winning, and every other line as it was; a new
// player reads the last choice.
TEST(SettingsFile, ALargeFileKeepsEveryChangeOfAQuickRun) {
    test::PlayerRig rig;
    const std::string path = rig.dataDir + "/" + kSettingsName;
    std::string large = kOtherLines + Utf8ToGb18030("[其他程序]\r\n");
    while (large.size() < kProfileBackgroundWriteBytes) {
        large += "记录" + std::to_string(large.size()) + "=some words\r\n";
    }
    ASSERT_TRUE(WriteFileAtomic(path, large));
    rig.player.StartUp(rig.hotkeys);
    rig.player.FinishStartUp();
    for (const bool checked : {false, true, false, true, false}) {
        rig.player.SetSingleLineCheck(checked);
    }
    rig.player.ChooseTimeOffset("+100");
    ProfileFile::WaitForWrites(path);

    const std::optional<std::string> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.has_value());
    const ProfileText written{std::string(*bytes)};
    EXPECT_EQ(written.Get("学习设置", "单行字幕"), "假");
    EXPECT_EQ(written.Get("学习设置", "时间修正"), "+100");
    EXPECT_TRUE(bytes->starts_with(large));
    EXPECT_EQ(ReadProfileString(path, "学习设置", "单行字幕", ""), "假");

    ASSERT_TRUE(rig.player.ShutDown(rig.hotkeys));
    test::PlayerRig next(rig.dataDir);
    next.player.StartUp(next.hotkeys);
    next.player.FinishStartUp();
    EXPECT_FALSE(next.player.GetStateFields().singleLineChecked);
    EXPECT_EQ(next.player.GetStateFields().timeOffsetText, "+100");
}

struct StrangerCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
    mode_t type;  // what stays at the path
};

class SettingsStrangerTest : public testing::TestWithParam<StrangerCase> {};

// Something that is no readable file where the settings file belongs: one
// start-up note says why no choice can be kept; every choice leaves it as
// it is, and nothing more is said.
TEST_P(SettingsStrangerTest, SaidOnceAtStartUpAndNeverReplaced) {
    const StrangerCase& c = GetParam();
    test::PlayerRig rig;
    const std::string path = rig.dataDir + "/" + kSettingsName;
    c.make(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    rig.player.StartUp(rig.hotkeys);
    EXPECT_TRUE(rig.host.startUpNotes.empty()) << "a second instance says nothing";
    rig.player.FinishStartUp();
    EXPECT_EQ(rig.host.startUpNotes,
              std::vector<std::string>{"无法保存设置：" + path + "（" + c.reason +
                                       "），所选的字体、颜色和播放设置都不会保留。"});
    EXPECT_EQ(rig.player.Display().boxFont.name, "微软雅黑");

    rig.player.SetSingleLineCheck(true);
    rig.player.SetVolumeSlider(30);
    rig.host.chosenFont = FontSpec{};
    rig.player.ChooseFont(DisplayTarget::Table);
    rig.player.ApplyColour(DisplayTarget::Box, 255);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, c.type);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(rig.host.startUpNotes.size(), 1u);
    EXPECT_TRUE(rig.host.tips.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStrangerTest,
    testing::Values(
        StrangerCase{"Folder",
                     [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
                     "这是一个文件夹", S_IFDIR},
        StrangerCase{"Fifo",
                     [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                     "不是普通文件", S_IFIFO},
        // Beyond what is read of any file (a sparse file: nothing is written).
        StrangerCase{"TooLarge",
                     [](const std::string& path) {
                         const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
                         ASSERT_GE(fd, 0);
                         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxFileBytes) + 1), 0);
                         ::close(fd);
                     },
                     "文件太大（超过64 MB）", S_IFREG}),
    [](const testing::TestParamInfo<StrangerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vorlan
