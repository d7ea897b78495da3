// A Player in a temporary folder of its own, over services that note what
// they are asked: the rig owns the folder, the media player (also the audio
// output), the host, the lyrics display, the hotkeys, the voice input and
// the Player built over them, and offers the few steps that many tests take.
//
// PlayerRig is the usual one, on the virtual media player and the fakes of
// FakeServices.h and FakeToolProcesses.h; PlayerRigWith names other services (libmpv behind a
// PassThroughMedia, a host that acts while it waits), each built by the rig.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/player/Player.h"
#include "core/playlist/Playlist.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/FakeToolProcesses.h"
#include "support/FakeVoiceInput.h"
#include "support/StateFieldsAccess.h"
#include "support/TempDir.h"

namespace vorlan::test {

template <typename Media = VirtualMediaPlayer, typename Host = FakeHost,
          typename Lyrics = FakeLyrics>
struct PlayerRigWith {
    // The data folder is `dataFolder` inside the rig's folder, or the rig's
    // folder itself when it is empty; an absolute path is taken as it is (a
    // second rig on the first one's data folder). Nothing is made there:
    // what the test puts at that path before the first operation is what
    // the Player finds. `mediaArgs` build the media player.
    template <typename... MediaArgs>
    explicit PlayerRigWith(const std::string& dataFolder = "", MediaArgs&&... mediaArgs)
        : media(std::forward<MediaArgs>(mediaArgs)...),
          dataDir(dataFolder.empty()          ? dir.Path()
                  : dataFolder.front() == '/' ? dataFolder
                                              : dir.File(dataFolder)),
          player({media, media, host, lyrics, dataDir, &tools, &voice}) {}

    TempDir dir;
    Media media;
    Host host;
    Lyrics lyrics;
    FakeHotkeys hotkeys;
    std::string dataDir;
    // The conversion's programs: a run waits until the test plays it.
    FakeToolProcesses tools{{[this](const ToolProgress& p) { player.OnToolProgress(p); },
                             [this](const ToolOutcome& o) { player.OnToolFinished(o); }}};
    // The microphone: it records only when the learner chose it.
    FakeVoiceInput voice;
    Player player;

    // Writes `lrc` as "<dir>/<name>.lrc" and returns "<dir>/<name>.mp3", the
    // audio those subtitles belong to (the virtual player needs no file).
    std::string WriteSubtitles(const std::string& name, std::string_view lrc) {
        std::ofstream(dir.File(name + ".lrc"), std::ios::binary)
            .write(lrc.data(), static_cast<std::streamsize>(lrc.size()));
        return dir.File(name + ".mp3");
    }

    // Loads `audio` as the current track, as a track change does, without a
    // playlist entry.
    void LoadTrack(const std::string& audio) {
        EditFields(player).songPathText = audio;
        player.LoadTrack();
    }

    // Sets the count and mode boxes as start values are set: without the
    // tips that the learner's choice shows.
    void SetRepeat(const std::string& count, const std::string& mode = "默认") {
        EditFields(player).repeatModeText = mode;
        EditFields(player).repeatCountText = count;
    }

    // "/music/lesson<n>.mp3", the path the rig gives entry n.
    static std::string EntryPath(int n) { return "/music/lesson" + std::to_string(n) + ".mp3"; }

    // Adds entries 1..count with EntryPath's paths.
    void Fill(int count) {
        for (int n = 1; n <= count; ++n) {
            player.AddPlaylistEntry(EntryPath(n));
        }
    }

    // The files the virtual player opened since the last call, in order.
    // Starting a track opens its file twice (once to start it, once more
    // when playback begins), so a path opened again right after itself
    // counts once.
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

    // The calls made of the virtual player since the last call, in order.
    std::vector<VirtualMediaPlayer::Call> TakeCalls() {
        std::vector<VirtualMediaPlayer::Call> calls;
        for (const VirtualMediaPlayer::Event& event : media.TakeEvents()) {
            calls.push_back(event.call);
        }
        return calls;
    }
};

using PlayerRig = PlayerRigWith<>;

// The paths of the playlist's entries, in order.
inline std::vector<std::string> PlaylistPaths(const Playlist& playlist) {
    std::vector<std::string> paths;
    for (int n = 1; n <= playlist.Count(); ++n) {
        paths.push_back(playlist.Path(n));
    }
    return paths;
}

}  // namespace vorlan::test
