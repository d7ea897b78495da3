// The media player and the program's own output volume over libmpv.
//
// One mpv handle, audio only, no configuration files, keep-open so that the
// position stays at the media's end. Every operation runs on the thread that
// created the player. mpv's events reach that thread in two ways: mpv's
// wakeup callback queues a call on it (so the cached state follows mpv while
// the Qt event loop runs), and every read of the state first takes whatever
// events mpv has signalled (so it is right without an event loop, too).
//
// GetPosition asks mpv nothing: it extrapolates from mpv's last time-pos
// report (20 to 50 ms apart) with the steady clock, at the speed in force
// (s media ms per real ms), so that it moves every millisecond; a report that disagrees a little
// with the running position is taken in gradually rather than as a jump. It holds the target of a
// seek until mpv has finished that seek and playback has restarted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/media/AudioOutput.h"
#include "core/media/MediaPlayer.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
class QObject;

namespace vorlan {

struct MpvPlayerOptions {
    // mpv's audio driver: "auto" takes the system's default device, "null"
    // plays in real time without sound.
    std::string audioDriver = "auto";
    // When not empty, the sound goes to this WAV file instead (16-bit PCM,
    // written as fast as it decodes), and audioDriver is not used.
    std::string wavFile;
    // Off: GetPosition reports mpv's time-pos as it stands, without moving
    // between mpv's reports (for comparison only).
    bool smoothPosition = true;
    // When the audio driver's device cannot be opened (no sound card, no
    // sound server), play on in real time without sound rather than not at
    // all, so that the lines, the repeats and the notebook keep working.
    bool silentFallback = true;
};

class MpvMediaPlayer : public MediaPlayer, public AudioOutput {
  public:
    // Sets LC_NUMERIC to "C", which libmpv needs, and starts mpv. Create it
    // after the QApplication (which resets the locale) and on its thread.
    explicit MpvMediaPlayer(const MpvPlayerOptions& options = {});
    ~MpvMediaPlayer() override;
    MpvMediaPlayer(const MpvMediaPlayer&) = delete;
    MpvMediaPlayer& operator=(const MpvMediaPlayer&) = delete;

    // MediaPlayer. OpenFile waits until the file is loaded (a local file
    // takes a few milliseconds; the wait is bounded), so GetLength answers
    // right after it.
    bool OpenFile(const std::string& path) override;
    bool Close() override;
    std::int64_t GetPosition() override;
    // What the file really plays: for an MP3 with an encoder's Info header,
    // the frames less the encoder delay and padding it records (mpv's own
    // duration counts them and runs some 30 ms long).
    std::int64_t GetLength() override;
    std::int64_t GetLengthMs() override;
    bool IsAtEnd() override;
    bool Play(std::int64_t ms) override;
    // Joins the passes with mpv's own A-B loop, one round at a time: mpv
    // ends the pass at exactly `endMs` and goes on from `startMs` with no
    // gap, and the sound server, which has already taken the end of the pass,
    // is neither emptied nor cut. Only a notice given well before the end
    // (mpv decodes a few hundred ms ahead of what is heard) is joined; the
    // others are left to Play's seek. A joined pass that the Play does not
    // confirm soon after its end is left by a seek to where the position
    // reads, so playback goes on where the caller expects it.
    void ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) override;
    // mpv's playback speed with its tempo filter, which keeps the pitch;
    // mpv's position stays in the media's time. In the middle of a pass the
    // new speed is heard once the sound already on its way to the output
    // (made at the earlier speed) has played: some 200 to 400 ms with mpv's
    // buffers. The position follows what is heard, running on at the earlier
    // speed until then, without a step.
    void SetSpeed(double factor) override;
    bool TogglePause() override;
    bool Stop() override;

    // AudioOutput. The output's gain is the device value's share of full
    // scale, as a wave-out level is; mpv's volume scale is cubic, so the
    // share's cube root is what mpv is given. A mute or an unmute is heard
    // at once with PulseAudio where the sink can take mixed sound back, and
    // at the start of the sink's next block where it cannot (the stream's own
    // mute; blocks of 10 ms with the small stream buffer the player asks for,
    // and the position is read ahead by about half a block, so that a mute
    // lands as often a little early as a little late, under 10 ms either
    // way); after the output's buffer with other outputs.
    void SetWaveVolume(std::uint32_t deviceValue) override;
    void MuteOutput() override;

    // `notice` runs once, on the player's thread from its event loop, the
    // first time the sound output could not be opened and playback went on
    // without sound (see MpvPlayerOptions::silentFallback).
    void OnSilentFallback(std::function<void()> notice) {
        silentFallbackNotice_ = std::move(notice);
    }
    // Whether playback has gone on without sound because the output could
    // not be opened.
    bool PlaysSilently() const { return playsSilently_; }

  private:
    using Clock = std::chrono::steady_clock;

    // A seek is followed through mpv's events: first our own marker message
    // (sent in the same command as the seek, so every event after it is newer
    // than the seek), then mpv's seek event, then its playback restart.
    enum class SeekStage { None, Requested, Marked, Executing };
    // A speed change in the middle of a pass, from its call until the new
    // speed is heard: awaiting mpv's first report, which tells when; then
    // scheduled for that time. mpv's reports meanwhile count the sound on its
    // way at the new speed and are not taken.
    enum class SpeedChange { None, Awaiting, Scheduled };
    // A jump back that mpv makes itself: armed when announced, taken once
    // mpv has gone back to the start (its own seek, with the end of the pass
    // still to be heard), until the caller's Play confirms it.
    enum class JoinStage { None, Armed, Taken };

    static void OnWakeup(void* self);
    void DrainEvents();
    void HandleEvent(const mpv_event& event);
    void HandlePropertyChange(const mpv_event& event);
    // Whether the file mpv has just loaded holds an audio track.
    bool HasAudioTrack();
    // Notes which audio output mpv opened; a fallback to none is told once.
    void NoteAudioOutput(const mpv_event_property& property);
    // Plays on standing at the media's end, as mpv's keep-open leaves it.
    void StandAtEnd();
    // Seeks to `ms`, paused when `pause` and playing otherwise, and holds the
    // position at `ms` until mpv has carried the seek out.
    void StartPass(std::int64_t ms, bool pause);
    // A time-pos report from mpv, in ms, taken as of now.
    void TakeReport(double positionMs);
    // Restarts the running position from `positionMs` at `now`.
    void SetReference(double positionMs, Clock::time_point now);
    // The position the clock gives now, before the never-backwards rule.
    double RunningPositionMs(Clock::time_point now) const;
    // The media ms the position moves from `from` to `to` at the speed heard.
    double MediaMsBetween(Clock::time_point from, Clock::time_point to) const;
    // The time in mpv's stamps at which the sound of media time `ms` is
    // heard, within the media.
    std::int64_t MpvTimeMs(std::int64_t ms) const;
    // Once a scheduled speed change is heard: the position runs on from there
    // at the new speed, and mpv's reports are taken again.
    void SettleSpeedChange(Clock::time_point now);
    // Unpauses mpv, once a seek requested before has begun.
    void Unpause();
    // Takes mpv's events as they come until `done()` holds or `limit` has
    // passed.
    template <class Done>
    void AwaitEvents(std::chrono::milliseconds limit, Done done);
    void SetPauseProperty(bool pause);
    // Puts the mute asked for (muted_) into force, with the stream's mute
    // where the output has one and mpv's own otherwise.
    void ApplyMuteState();
    // False when the output does not take it.
    bool SetStreamMute(bool muted);
    void SetSoftMute(bool muted);
    void ResetFileState();
    // mpv's loop over [startMs, endMs] for one round; none when endMs < 0.
    void SetMpvLoop(std::int64_t startMs, std::int64_t endMs);
    // Forgets the join, and takes mpv's loop back when one is set.
    void EndJoin();
    // A taken join that no Play will confirm (the notice was taken back, or
    // the end was passed some time ago): a seek to the position as it reads.
    void LeaveJoinIfDue(Clock::time_point now);

    mpv_handle* mpv_ = nullptr;
    std::string clientName_;
    std::unique_ptr<QObject> eventContext_;
    std::atomic<bool> eventsPending_{true};  // set by mpv's wakeup, cleared when drained
    const bool smoothPosition_;

    bool open_ = false;
    std::int64_t entryId_ = -1;         // mpv's playlist entry of the file held
    std::int64_t startedEntryId_ = -1;  // the entry mpv last started loading
    std::int64_t fileLengthMs_ = -1;    // from the file itself; -1 when unknown
    std::int64_t lengthMs_ = -1;        // what GetLength reports, in ms

    bool playing_ = false;  // Play was called since the file was opened or stopped
    bool paused_ = true;
    bool endReached_ = false;  // mpv's eof-reached: all audio decoded and queued
    bool drained_ = false;     // the queued audio has played out as well
    SeekStage seekStage_ = SeekStage::None;
    std::uint64_t seekMarker_ = 0;
    std::int64_t seekTargetMs_ = 0;
    double referenceMs_ = 0;  // mpv's position at referenceTime_
    Clock::time_point referenceTime_;
    double offsetMs_ = 0;              // shown minus reference at referenceTime_, fading out
    std::int64_t lastPositionMs_ = 0;  // the last result of this pass
    double lastLeadMs_ = 0;            // how far ahead of the running position it was read
    double speed_ = 1;                 // media ms per real ms, as given to mpv
    // Whether libmpv's tempo filter stamps its sound late after a seek, and
    // by how much in this pass (media ms): mpv's time less this is the time
    // heard.
    bool tempoStampsLate_ = false;
    double tempoLagMs_ = 0;
    SpeedChange speedChange_ = SpeedChange::None;
    double earlierSpeed_ = 1;          // heard until the speed change is through
    Clock::time_point changeHeardAt_;  // when a scheduled speed change is heard

    // How long before a pass's end a notice must come to be joined; -1:
    // passes are not joined with this output.
    double joinLeadMs_ = -1;
    JoinStage joinStage_ = JoinStage::None;
    std::int64_t joinStartMs_ = -1;
    std::int64_t joinEndMs_ = -1;
    bool joinWithdrawn_ = false;  // taken, then the notice was taken back

    std::string audioDriver_;  // the driver asked for; empty for a WAV file
    bool playsSilently_ = false;
    std::function<void()> silentFallbackNotice_;

    double volume_ = -1;  // the volume last given to mpv; -1 before the first
    int muted_ = -1;      // the mute state asked for; -1 before the first
    // Muting. mpv's own mute acts where its output takes the samples, so it
    // is heard only after the output's buffer (some 20 ms and more with
    // PulseAudio). A PulseAudio stream's own mute acts in the server, on
    // every sample not yet played: with that output it carries the mute, and
    // mpv's stays off.
    bool streamMute_ = false;  // the output's stream mute is used
    int streamMuted_ = -1;     // the stream mute last given; -1 when unknown
    int softMuted_ = -1;       // mpv's mute last given; -1 before the first
};

}  // namespace vorlan
