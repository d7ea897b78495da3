// Entries whose file cannot be played: each is named once, the play order
// moves on from it at most once per round, and the engine is left stopped
// rather than opening the same file again on every tick.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan::test {
namespace {

using Call = VirtualMediaPlayer::Call;

constexpr const char* kWholeListStopped = "\r\n播放列表中没有可以播放的文件，已停止播放。";
constexpr const char* kStopped = "\r\n已停止播放。";

// The kinds of file an entry may name, each made in the rig's folder.
enum class Kind { Good, Empty, Text, Missing, Fifo };

struct Entry {
    std::string path;
    std::string name;    // the row's text
    std::string reason;  // in the tip; empty for a good file
};

Entry MakeEntry(PlayerRig& rig, Kind kind, int n) {
    const std::string stem = "entry" + std::to_string(n);
    switch (kind) {
        case Kind::Good: {
            const std::string path = rig.dir.File(stem + ".mp3");
            EXPECT_TRUE(WriteFileAtomic(path, std::string("ID3\x04\0\0\0\0\0\0", 10)));
            return {path, stem + ".mp3", ""};
        }
        case Kind::Empty: {
            const std::string path = rig.dir.File(stem + ".mp3");
            EXPECT_TRUE(WriteFileAtomic(path, ""));
            return {path, stem + ".mp3", "文件是空的"};
        }
        case Kind::Text: {
            const std::string path = rig.dir.File(stem + ".mp3");
            EXPECT_TRUE(WriteFileAtomic(path, "[00:01.00]not audio\r\n"));
            return {path, stem + ".mp3", "不是可以播放的音频文件"};
        }
        case Kind::Missing:
            return {rig.dir.File(stem + ".mp3"), stem + ".mp3", "文件不存在"};
        case Kind::Fifo: {
            const std::string path = rig.dir.File(stem + ".mp3");
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
            return {path, stem + ".mp3", "不是本地文件"};
        }
    }
    return {};
}

// Fills the rig's playlist with one entry of each kind, in order.
std::vector<Entry> Fill(PlayerRig& rig, const std::vector<Kind>& kinds) {
    std::vector<Entry> entries;
    for (const Kind kind : kinds) {
        entries.push_back(MakeEntry(rig, kind, static_cast<int>(entries.size()) + 1));
        rig.player.AddPlaylistEntry(entries.back().path);
    }
    rig.media.CheckFiles(true);
    rig.media.SetMediaLengthMs(1500);
    return entries;
}

std::string FailureLine(const Entry& entry) {
    return "无法播放：" + entry.name + "（" + entry.reason + "）";
}

// How often each path was opened since the last call.
std::map<std::string, int> TakeOpenCounts(PlayerRig& rig) {
    std::map<std::string, int> counts;
    for (const VirtualMediaPlayer::Event& event : rig.media.TakeEvents()) {
        if (event.call == Call::Open) {
            ++counts[event.path];
        }
    }
    return counts;
}

// Runs the engine's timer as the window does, one tick per millisecond of
// media time, while its period is 1 ms; at most `ticks` ticks. Returns the
// ticks run.
int RunTimer(PlayerRig& rig, int ticks) {
    int run = 0;
    while (run < ticks && rig.player.GetStateFields().playbackTimerPeriod == 1) {
        rig.media.Advance(1);
        rig.player.PlaybackTick();
        ++run;
    }
    return run;
}

struct AloneCase {
    PlayMode mode;
    Kind kind;
    const char* stopLine;  // what the tip says after the name
};

class UnplayableAlone : public ::testing::TestWithParam<AloneCase> {};

// A list of one entry that cannot be played, started by a double-click: it
// is opened at most once, named in one tip, and nothing ticks afterwards.
TEST_P(UnplayableAlone, IsNamedOnceAndLeavesTheEngineStopped) {
    const AloneCase& c = GetParam();
    PlayerRig rig;
    const std::vector<Entry> entries = Fill(rig, {c.kind});
    EditFields(rig.player).playMode = c.mode;
    rig.media.TakeEvents();

    rig.player.PlaylistRowDoubleClicked(0);
    EXPECT_EQ(RunTimer(rig, 5000), 0);

    const std::map<std::string, int> opened = TakeOpenCounts(rig);
    const int expectedOpens = c.kind == Kind::Fifo ? 0 : 1;  // a FIFO never reaches the player
    EXPECT_EQ(opened.size(), static_cast<std::size_t>(expectedOpens));
    for (const auto& [path, count] : opened) {
        EXPECT_EQ(path, entries[0].path);
        EXPECT_EQ(count, 1);
    }
    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, FailureLine(entries[0]) + c.stopLine);
    EXPECT_EQ(rig.host.tips[0].tip, Tip::PlaylistNote);
    const StateFields& state = rig.player.GetStateFields();
    EXPECT_EQ(state.playbackTimerPeriod, 0);
    EXPECT_FALSE(rig.media.IsOpen());
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 0);
    EXPECT_EQ(state.caption, FailureLine(entries[0]) + "   1|1");
    EXPECT_EQ(state.subtitleBoxText, "");
}

std::vector<AloneCase> AloneCases() {
    std::vector<AloneCase> cases;
    for (const Kind kind : {Kind::Empty, Kind::Text, Kind::Missing, Kind::Fifo}) {
        cases.push_back({PlayMode::None, kind, ""});
        cases.push_back({PlayMode::InOrder, kind, ""});
        cases.push_back({PlayMode::RepeatOne, kind, kWholeListStopped});
        cases.push_back({PlayMode::RepeatAll, kind, kWholeListStopped});
        cases.push_back({PlayMode::Random, kind, kWholeListStopped});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlayOrder, UnplayableAlone, ::testing::ValuesIn(AloneCases()));

struct ChainCase {
    const char* name;
    PlayMode mode;
    std::vector<Kind> kinds;
    int startRow;
    std::vector<int> opened;  // entry numbers in the order they are opened
    std::vector<int> named;   // entry numbers in the tip, in order
    const char* stopLine;     // the tip's last line
    int playing;              // the entry playing afterwards, 0 for none
};

class UnplayableChain : public ::testing::TestWithParam<ChainCase> {};

// The play order moves on from entries that cannot be played, each tried
// once, until one starts or the order comes round to a tried one.
TEST_P(UnplayableChain, MovesOnByThePlayOrderOncePerEntry) {
    const ChainCase& c = GetParam();
    PlayerRig rig;
    const std::vector<Entry> entries = Fill(rig, c.kinds);
    EditFields(rig.player).playMode = c.mode;
    rig.media.TakeEvents();

    rig.player.PlaylistRowDoubleClicked(c.startRow);

    std::vector<int> opened;
    for (const VirtualMediaPlayer::Event& event : rig.media.TakeEvents()) {
        if (event.call != Call::Open) {
            continue;
        }
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&event](const Entry& e) { return e.path == event.path; });
        ASSERT_NE(at, entries.end()) << event.path;
        const int n = static_cast<int>(at - entries.begin()) + 1;
        // A started track opens its file twice in a row; count it once.
        if (opened.empty() || opened.back() != n || !entries[n - 1].reason.empty()) {
            opened.push_back(n);
        }
    }
    EXPECT_EQ(opened, c.opened);
    std::string tip;
    for (const int n : c.named) {
        tip += (tip.empty() ? "" : "\r\n") + FailureLine(entries[n - 1]);
    }
    ASSERT_EQ(rig.host.tips.size(), 1u);
    EXPECT_EQ(rig.host.tips[0].text, tip + c.stopLine);
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, c.playing);
    EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, c.playing == 0 ? 0 : 1);
    EXPECT_EQ(rig.media.IsPlaying(), c.playing != 0);
    if (c.playing != 0) {
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), c.playing - 1);
        EXPECT_EQ(rig.player.GetStateFields().caption, "当前播放：" + entries[c.playing - 1].name +
                                                           "   " + std::to_string(c.playing) + "|" +
                                                           std::to_string(entries.size()));
    }
}

const Kind G = Kind::Good;
const Kind E = Kind::Empty;
const Kind T = Kind::Text;
const Kind M = Kind::Missing;

INSTANTIATE_TEST_SUITE_P(
    Orders, UnplayableChain,
    ::testing::Values(
        ChainCase{"InOrderSkipsToTheNextPlayable",
                  PlayMode::InOrder,
                  {E, T, G},
                  0,
                  {1, 2, 3},
                  {1, 2},
                  "",
                  3},
        ChainCase{"InOrderStopsAtTheEndOfTheList",
                  PlayMode::InOrder,
                  {G, M, E},
                  1,
                  {2, 3},
                  {2, 3},
                  "",
                  0},
        ChainCase{"NoModeNamesOnlyTheStartedEntry", PlayMode::None, {G, M, G}, 1, {2}, {2}, "", 0},
        ChainCase{"RepeatOneStopsAtOnce", PlayMode::RepeatOne, {G, T, G}, 1, {2}, {2}, kStopped, 0},
        ChainCase{"RepeatAllGoesRoundToAPlayableOne",
                  PlayMode::RepeatAll,
                  {G, E, M},
                  1,
                  {2, 3, 1},
                  {2, 3},
                  "",
                  1},
        ChainCase{"RepeatAllStopsAfterAWholeRound",
                  PlayMode::RepeatAll,
                  {T, E, M},
                  1,
                  {2, 3, 1},
                  {2, 3, 1},
                  kWholeListStopped,
                  0},
        ChainCase{"LongRoundNamesFiveAndCounts",
                  PlayMode::InOrder,
                  {E, E, E, E, E, E, E},
                  0,
                  {1, 2, 3, 4, 5, 6, 7},
                  {1, 2, 3, 4, 5},
                  "\r\n……共7个文件无法播放",
                  0}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// In random order the entries that failed are not drawn again in the same
// round: every entry is tried at most once before one plays or all failed.
TEST(UnplayableRandom, TriesEachEntryAtMostOncePerRound) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const bool withGood : {false, true}) {
            PlayerRig rig;
            const std::vector<Entry> entries =
                Fill(rig, withGood ? std::vector<Kind>{E, T, G, M} : std::vector<Kind>{E, T, M});
            EditFields(rig.player).playMode = PlayMode::Random;
            rig.media.TakeEvents();

            rig.player.PlaylistRowDoubleClicked(0);

            const std::map<std::string, int> opened = TakeOpenCounts(rig);
            for (const Entry& entry : entries) {
                const auto at = opened.find(entry.path);
                const int count = at == opened.end() ? 0 : at->second;
                EXPECT_LE(count, entry.reason.empty() ? 2 : 1) << entry.name;
            }
            ASSERT_EQ(rig.host.tips.size(), 1u);
            if (withGood) {
                EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 3);
                EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 1);
            } else {
                EXPECT_EQ(opened.size(), entries.size()) << "every entry tried once";
                EXPECT_TRUE(rig.host.tips[0].text.ends_with(kWholeListStopped));
                EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 0);
            }
        }
    }
}

// The end of a playable track reaches an unplayable next entry through the
// engine's tick: in every order that goes on, each round opens it at most
// once, and where nothing can follow the engine stops instead of ticking.
TEST(UnplayableAfterTrackEnd, IsOpenedAtMostOncePerRoundFromTheTick) {
    struct Case {
        PlayMode mode;
        bool keepsPlaying;  // the playable entry starts again
    };
    for (const Case c : {Case{PlayMode::InOrder, false}, Case{PlayMode::RepeatAll, true},
                         Case{PlayMode::Random, true}, Case{PlayMode::RepeatOne, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PlayerRig rig;
        const std::vector<Entry> entries = Fill(rig, {G, E});
        EditFields(rig.player).playMode = c.mode;
        rig.player.PlaylistRowDoubleClicked(0);
        ASSERT_EQ(rig.player.GetPlaylist().playingEntry, 1);
        rig.media.TakeEvents();

        // Ten lengths of the playable track.
        RunTimer(rig, 15'000);

        const std::map<std::string, int> opened = TakeOpenCounts(rig);
        const auto bad = opened.find(entries[1].path);
        const auto good = opened.find(entries[0].path);
        const int badOpens = bad == opened.end() ? 0 : bad->second;
        const int goodOpens = good == opened.end() ? 0 : good->second;
        // Each start of the playable track opens it twice.
        EXPECT_LE(badOpens, goodOpens / 2 + 1);
        if (c.keepsPlaying) {
            EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 1);
            EXPECT_GE(goodOpens, 2);
        } else {
            EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 0)
                << "nothing ticks once the order found nothing to play";
            EXPECT_LE(badOpens, 1);
        }
    }
}

}  // namespace
}  // namespace vorlan::test
