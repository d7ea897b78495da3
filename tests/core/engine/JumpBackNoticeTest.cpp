// The engine tells the media player, as each pass begins, whether that pass
// ends in a jump back to the line's start, so that a player able to join the
// two passes itself can do so ahead of time. The notice must match what the
// engine then does: every jump back at a pass's end was announced (the first
// pass of a track too, which the engine counts only at its end), and no pass
// that the engine lets run on into the next line was announced.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sim/VirtualMediaPlayer.h"
#include "support/PlayerRig.h"

namespace vorlan::test {
namespace {

// Six uneven lines over 6.5 s.
constexpr const char* kSixLines =
    "[00:00.00]one\r\n[00:00.80]two\r\n[00:02.00]three\r\n[00:02.60]four\r\n"
    "[00:04.00]five\r\n[00:05.10]six\r\n";
constexpr std::int64_t kLengthMs = 6500;
constexpr std::int64_t kTickMs = 5;

// Notes the notice in force: the last one given, ended by any Play.
class NoticedMedia : public VirtualMediaPlayer {
  public:
    struct Notice {
        std::int64_t endMs = -1;
        std::int64_t startMs = -1;
    };

    void ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) override {
        notice = {endMs, startMs};
    }
    bool Play(std::int64_t ms) override {
        plays.push_back({ms, PositionMs(), notice});
        notice = {};
        return VirtualMediaPlayer::Play(ms);
    }

    struct PlayCall {
        std::int64_t ms;
        std::int64_t fromMs;  // where the media stood
        Notice notice;        // the notice in force before it
    };
    Notice notice;
    std::vector<PlayCall> plays;
};

struct NoticeCase {
    const char* mode;
    const char* count;
};

class JumpBackNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(JumpBackNoticeTest, EveryJumpBackAndNothingElseIsAnnounced) {
    const NoticeCase& c = GetParam();
    PlayerRigWith<NoticedMedia> rig;
    NoticedMedia& media = rig.media;
    Player& player = rig.player;
    const std::string track = rig.WriteSubtitles("track", kSixLines);
    media.SetMediaLengthMs(kLengthMs);
    EditFields(player).repeatCountText = c.count;
    EditFields(player).repeatModeText = c.mode;
    player.AddPlaylistEntry(track);
    player.PlaylistRowDoubleClicked(0);
    media.plays.clear();

    int announced = 0;
    int jumpsBack = 0;
    for (int tick = 0; tick < 20 * kLengthMs / kTickMs && media.IsPlaying(); ++tick) {
        media.Advance(kTickMs);
        const NoticedMedia::Notice before = media.notice;
        const int rowBefore = player.Table().CurrentRow();
        player.PlaybackTick();
        // A pass announced to end in a jump back is never let run on into
        // the next line.
        if (media.plays.empty() && player.Table().CurrentRow() != rowBefore) {
            EXPECT_LT(before.endMs, 0) << "row " << rowBefore << " was to be heard again";
        }
        for (const NoticedMedia::PlayCall& play : media.plays) {
            if (play.ms < 0 || play.fromMs <= play.ms) {
                continue;
            }
            ++jumpsBack;
            if (play.notice.endMs >= 0) {
                ++announced;
                EXPECT_EQ(play.ms, play.notice.startMs);
                EXPECT_GT(play.fromMs, play.notice.endMs);
            }
        }
        media.plays.clear();
    }
    EXPECT_EQ(announced, jumpsBack);
    if (std::string(c.count) == "1") {
        EXPECT_EQ(jumpsBack, 0);
    } else {
        EXPECT_GT(announced, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, JumpBackNoticeTest,
    ::testing::Values(NoticeCase{"默认", "1"}, NoticeCase{"默认", "2"}, NoticeCase{"默认", "3"},
                      NoticeCase{"静音跟读(全部)", "3"}, NoticeCase{"静音跟读(偶数行)", "3"},
                      NoticeCase{"静音跟读(奇数行)", "2"}, NoticeCase{"静音(奇数行)1", "2"},
                      NoticeCase{"静音(偶数行)2", "3"}, NoticeCase{"中文读一次(奇数行)", "3"},
                      NoticeCase{"中文读一次(偶数行)", "2"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vorlan::test
