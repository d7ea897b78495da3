// Plays a tone-coded lesson with the real Player and libmpv's pulse output
// through a PulseRig, the way the window does (a tick about every
// millisecond), and gives back the recording of what was heard.
//
// Header only: it needs the platform library, which the support library
// does not link. The caller makes the QCoreApplication and the rig (with
// UseForThisProcess called before the first player).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/MpvMediaPlayer.h"
#include "support/NotingMedia.h"
#include "support/PlayerRig.h"
#include "support/PulseRig.h"
#include "support/ToneLesson.h"

namespace vorlan::test {

struct LessonHeard {
    PcmAudio recording;
    bool ended = false;               // the engine stopped the media at its end
    std::vector<std::int64_t> plays;  // every Play the engine called, in order
    bool playedSilently = false;      // libmpv found no sound output
};

// Plays `lesson` once in `mode` with `count`, from the double-click on its
// playlist entry until the engine stops it at the end (or `limit` passes),
// recording the rig's sink throughout and for `tail` after the stop, the
// recorder asking for `sinkLatencyMs` (see PulseRig::StartRecording).
// `choose` makes the learner's other choices before the entry starts.
inline LessonHeard PlayLessonThroughRig(
    PulseRig& rig, const ToneLesson& lesson, const std::string& mode, const std::string& count,
    std::chrono::milliseconds limit, int sinkLatencyMs = 10,
    std::chrono::milliseconds tail = std::chrono::milliseconds(300),
    const std::function<void(Player&)>& choose = nullptr) {
    MpvPlayerOptions options;
    options.audioDriver = "pulse";
    options.silentFallback = false;
    MpvMediaPlayer mpv(options);
    PlayerRigWith<NotingMedia> playerRig("data", mpv);
    const std::string audio = playerRig.WriteSubtitles("lesson", lesson.LrcText());
    MakeToneMp3(audio, lesson.Segments());
    playerRig.SetRepeat(count, mode);
    if (choose) {
        choose(playerRig.player);
    }
    playerRig.player.AddPlaylistEntry(audio);

    rig.StartRecording(sinkLatencyMs);
    playerRig.player.PlaylistRowDoubleClicked(0);
    // Starting a track stops the player first; only the stop at its end counts.
    playerRig.media.stops = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (playerRig.media.stops == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        playerRig.player.PlaybackTick();
    }
    LessonHeard heard;
    heard.ended = playerRig.media.stops > 0;
    std::this_thread::sleep_for(tail);
    heard.recording = rig.StopRecording();
    heard.plays = playerRig.media.plays;
    heard.playedSilently = mpv.PlaysSilently();
    return heard;
}

}  // namespace vorlan::test
