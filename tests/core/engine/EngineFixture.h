// A Player rig with one track loaded the way a double-click loads it; the
// media is moved by hand between ticks.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/PlayerRig.h"

namespace vorlan::test {

class EngineFixture : public ::testing::Test, public PlayerRig {
  protected:
    // Loads `lrc` as the subtitles of a track `lengthMs` long, with the
    // count box and mode box set first; then forgets what the loading did.
    void Load(const std::string& lrc, std::int64_t lengthMs, const std::string& count = "1",
              const std::string& mode = "默认") {
        media.SetMediaLengthMs(lengthMs);
        SetRepeat(count, mode);
        player.AddPlaylistEntry(WriteSubtitles("track", lrc));
        player.PlaylistRowDoubleClicked(0);
        media.ClearEvents();
        player.TakeChanges();
        lyrics.lines.clear();
    }

    // Puts the media at `ms`, playing, and runs one tick.
    void TickAt(std::int64_t ms) {
        media.Play(ms);
        media.ClearEvents();
        player.PlaybackTick();
    }

    const StateFields& State() const { return player.GetStateFields(); }
    int Row() const { return player.Table().CurrentRow(); }
};

// Two lines at 0 and 1 s.
inline constexpr const char* kTwoLines = "[00:00.00]one\r\n[00:01.00]two\r\n";
// Three lines at 0, 1 and 2 s.
inline constexpr const char* kThreeLines = "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n";

}  // namespace vorlan::test
