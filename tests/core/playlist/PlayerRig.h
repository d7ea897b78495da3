// A Player over a virtual media player and fake services, with its own data
// folder, for the playlist tests.
#pragma once

#include <string>
#include <vector>

#include "core/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace vorlan::test {

struct PlayerRig {
    TempDir dir;
    VirtualMediaPlayer media;
    FakeHost host;
    FakeLyrics lyrics;
    Player player{{media, media, host, lyrics, dir.Path()}};

    // "/music/lesson<n>.mp3", the path the rig gives entry n.
    static std::string EntryPath(int n) { return "/music/lesson" + std::to_string(n) + ".mp3"; }

    // Adds entries 1..count with EntryPath's paths.
    void Fill(int count) {
        for (int n = 1; n <= count; ++n) {
            player.AddPlaylistEntry(EntryPath(n));
        }
    }

    // The files opened since the last call, in order. Starting a track opens
    // its file twice (once to start it, once more when playback begins), so
    // a path opened again right after itself counts once.
    std::vector<std::string> TakeOpened() {
        std::vector<std::string> opened;
        for (const VirtualMediaPlayer::Event& event : media.TakeEvents()) {
            if (event.call == VirtualMediaPlayer::Call::Open &&
                (opened.empty() || opened.back() != event.path)) {
                opened.push_back(event.path);
            }
        }
        return opened;
    }

    // The calls made since the last call, in order.
    std::vector<VirtualMediaPlayer::Call> TakeCalls() {
        std::vector<VirtualMediaPlayer::Call> calls;
        for (const VirtualMediaPlayer::Event& event : media.TakeEvents()) {
            calls.push_back(event.call);
        }
        return calls;
    }
};

}  // namespace vorlan::test
