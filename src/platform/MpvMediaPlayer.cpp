#include "platform/MpvMediaPlayer.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/media/Mp3Length.h"
#include "core/media/Volume.h"
#include "core/text/Text.h"
#include "platform/MpvSetup.h"

namespace vorlan {

namespace {

// How long OpenFile waits for mpv to load the file, and Play for mpv to begin
// its seek. A local file loads in a few milliseconds and a seek begins within
// one turn of mpv's loop; the bounds only keep a stuck device from hanging the
// window.
constexpr std::chrono::milliseconds kOpenWait{1000};
constexpr std::chrono::milliseconds kSeekStartWait{500};

// mpv seeks this far before an exact seek's target and decodes up to it, so
// that an MP3 pass starts on clean audio instead of 26 to 39 ms of silence.
constexpr const char* kDemuxerOffset = "0.1";

// Between mpv's reports the position runs on the clock, but never further
// than this (in real time) beyond the last report: if mpv stalls, the
// position waits.
constexpr double kMaxExtrapolationMs = 250;

// A report that differs from the position shown by up to kSnapMs (the time
// at which it was made is only known to within the reads' spacing; at a
// speed above 1, that many real ms of media) is taken in gradually: the
// difference fades out over kSlewMs of real time, so the position never
// jumps. A larger difference is a real discontinuity and is taken at once.
constexpr double kSlewMs = 150;
constexpr double kSnapMs = 100;

constexpr const char* kPassMessage = "vorlan-pass";

// A jump back is joined by mpv only when announced this long before the
// pass's end is heard: mpv decodes ahead of the ear by its own audio buffer
// (200 ms) and the output's (with PulseAudio the stream buffer asked for
// below; mpv's null output holds 200 ms), and a loop set once the decoder has
// passed the end would let the next line through first. Measured with
// PulseAudio: the loop comes 240 to 250 ms before the end is heard.
constexpr double kJoinLeadPulseMs = 320;
constexpr double kJoinLeadOtherMs = 500;

// The most sound, in real time, that can be on its way to the output when the
// speed changes (mpv's buffer and the output's): a first report after the
// change that says more is taken as that much.
constexpr double kMaxOutputDelayMs = 1000;

// How long after a joined pass's end the confirming Play may come, in real
// time: the engine jumps on the tick after the one that saw the end, later on
// a busy machine. A join not confirmed by then is left.
constexpr double kJoinGraceMs = 100;

// The PulseAudio stream's target buffer, in ms (mpv's default is 100). The
// server runs the sink with half of it (10 ms of 20) mixed ahead of what is
// heard, in blocks of that size; where the sink cannot take mixed sound back
// (PipeWire, many devices), a mute, or the cut of a jump that is not joined,
// takes effect at the start of the next block: up to a block late. At 40 ms
// the blocks were 20 ms and a mute at a line change 0 to 20 ms late. 20 ms
// plays without dropouts with two busy cores beside the player on a
// two-core machine (bench/heard_lesson).
constexpr const char* kPulseBufferMs = "20";

// Through a sound server, what the engine does on reading a position is heard
// a little later: it acts on the tick after the one that saw a line's end, a
// mute or a cut goes through mpv's core to the server (1 to 2 ms), and there
// it takes effect at the start of the sink's next block, half a block later
// on average. Read this far ahead, the position is the one at which an action
// taken now is heard: a mute or an unmute at a line change, or the cut of a
// jump back, lands within half a block (5 ms) of the line's edge either way
// rather than up to a block after it. Measured on PulseAudio's null sink at
// every phase of its blocks, to within 5 ms: with 3 ms and a 40 ms buffer,
// mutes 0 to 15 ms and unmutes 0 to 20 ms late; with 6 ms and 20 ms, both
// within 5 ms early and 10 ms late.
constexpr std::chrono::milliseconds kActionLead{6};

// libmpv before 0.37 restarts its pitch-keeping tempo filter (scaletempo2,
// taken whenever the speed is not 1) at a seek, and from then on stamps what
// it puts out with a time later than the sound it carries, by a lag that
// grows with the speed: after a seek the sound before the target is heard
// first, and a pass is cut before its end by as much. A speed changed while
// the sound flows keeps the filter running, and its stamps come out right
// again. The lag after a seek, in media ms, at speeds in between taken on
// the line between two points: measured on tone lessons through PulseAudio
// (tests/platform/heard). A libmpv that stamps exactly needs none of this.
struct TempoLag {
    double speed;
    double lagMs;
};
constexpr TempoLag kOldTempoLags[] = {{0.5, 0}, {0.75, 5}, {1.25, 30}, {2, 50}};

// The lag of the old tempo filter after a seek at `speed`.
double OldTempoLagMs(double speed) {
    if (speed == 1) {
        return 0;
    }
    if (speed <= kOldTempoLags[0].speed) {
        return kOldTempoLags[0].lagMs;
    }
    for (std::size_t i = 1; i < std::size(kOldTempoLags); ++i) {
        const TempoLag& low = kOldTempoLags[i - 1];
        const TempoLag& high = kOldTempoLags[i];
        if (speed <= high.speed) {
            return low.lagMs +
                   (high.lagMs - low.lagMs) * (speed - low.speed) / (high.speed - low.speed);
        }
    }
    return std::end(kOldTempoLags)[-1].lagMs;
}

// Whether libmpv's version text ("mpv 0.35.1", "mpv v0.36.0-...") names a
// version before 0.37, whose tempo filter stamps its sound late.
bool TempoFilterStampsLate(const char* version) {
    int major = 0;
    int minor = 0;
    return version != nullptr &&
           (std::sscanf(version, "mpv %d.%d", &major, &minor) == 2 ||
            std::sscanf(version, "mpv v%d.%d", &major, &minor) == 2) &&
           major == 0 && minor < 37;
}

enum ObservedProperty : std::uint64_t { kTimePos = 1, kEndReached, kPause, kDuration, kCurrentAo };

// Seconds with three decimals from whole milliseconds, in the form mpv's
// command parser reads whatever the locale.
std::string SecondsText(std::int64_t ms) {
    std::string fraction = std::to_string(ms % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(ms / 1000) + "." + fraction;
}

}  // namespace

MpvMediaPlayer::MpvMediaPlayer(const MpvPlayerOptions& options)
    : eventContext_(std::make_unique<QObject>()), smoothPosition_(options.smoothPosition) {
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = CreateSoundOnlyMpv();
    if (mpv_ == nullptr) {
        return;
    }
    const std::pair<const char*, std::string> settings[] = {
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"hr-seek", "yes"},
        {"hr-seek-demuxer-offset", kDemuxerOffset},
        {"audio-client-name", "vorlan"},
        {"pulse-buffer", kPulseBufferMs},
        {"audio-pitch-correction", "yes"},
    };
    for (const auto& [name, value] : settings) {
        mpv_set_option_string(mpv_, name, value.c_str());
    }
    if (!options.wavFile.empty()) {
        mpv_set_option_string(mpv_, "ao", "pcm");
        mpv_set_option_string(mpv_, "ao-pcm-file", options.wavFile.c_str());
        mpv_set_option_string(mpv_, "ao-pcm-waveheader", "yes");
        mpv_set_option_string(mpv_, "audio-format", "s16");
    } else {
        audioDriver_ = options.audioDriver;
        if (options.audioDriver != "auto") {
            mpv_set_option_string(mpv_, "ao", options.audioDriver.c_str());
        }
        if (options.silentFallback && options.audioDriver != "null") {
            mpv_set_option_string(mpv_, "audio-fallback-to-null", "yes");
        }
    }
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    clientName_ = mpv_client_name(mpv_);
    char* version = mpv_get_property_string(mpv_, "mpv-version");
    tempoStampsLate_ = TempoFilterStampsLate(version);
    mpv_free(version);
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kEndReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kCurrentAo, "current-ao", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(mpv_, &MpvMediaPlayer::OnWakeup, this);
}

MpvMediaPlayer::~MpvMediaPlayer() {
    if (mpv_ != nullptr) {
        // After this returns no callback runs, so none can reach a player
        // being destroyed; queued calls die with eventContext_.
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        // A sound server may keep a stream's mute for the program's next run.
        if (streamMuted_ == 1) {
            SetStreamMute(false);
        }
        mpv_terminate_destroy(mpv_);
    }
}

void MpvMediaPlayer::OnWakeup(void* self) {
    // Runs on one of mpv's threads: only mark that events wait, and queue one
    // call to the owner's thread to take them.
    auto* player = static_cast<MpvMediaPlayer*>(self);
    if (player->eventsPending_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        player->eventContext_.get(), [player] { player->DrainEvents(); }, Qt::QueuedConnection);
}

void MpvMediaPlayer::DrainEvents() {
    // Asking mpv for events costs tens of microseconds even when there are
    // none, so it is only asked after its wakeup. The mark is cleared first:
    // an event that comes while draining marks it again.
    if (!eventsPending_.exchange(false)) {
        return;
    }
    while (true) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            return;
        }
        HandleEvent(*event);
    }
}

void MpvMediaPlayer::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE:
            startedEntryId_ =
                static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (startedEntryId_ == entryId_ && entryId_ >= 0 && !open_) {
                // A file mpv can read but that holds no audio (a subtitle or
                // a picture) is not opened.
                if (!HasAudioTrack()) {
                    const char* command[] = {"stop", nullptr};
                    mpv_command(mpv_, command);
                    ResetFileState();
                    break;
                }
                open_ = true;
                double seconds = 0;
                if (fileLengthMs_ >= 0) {
                    lengthMs_ = fileLengthMs_;
                } else if (mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
                    // mpv's duration is samples / rate in floating point:
                    // rounding to whole microseconds removes its noise.
                    lengthMs_ = TruncateToInt(std::round(seconds * 1e6)) / 1000;
                }
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id == entryId_) {
                ResetFileState();
            }
            break;
        }
        case MPV_EVENT_CLIENT_MESSAGE: {
            const auto* message = static_cast<const mpv_event_client_message*>(event.data);
            if (seekStage_ == SeekStage::Requested && message->num_args == 2 &&
                std::strcmp(message->args[0], kPassMessage) == 0 &&
                std::to_string(seekMarker_) == message->args[1]) {
                seekStage_ = SeekStage::Marked;
            }
            break;
        }
        case MPV_EVENT_SEEK:
            if (seekStage_ == SeekStage::Marked) {
                seekStage_ = SeekStage::Executing;
            } else if (seekStage_ == SeekStage::None && joinStage_ == JoinStage::Armed) {
                // mpv's loop has gone back to the start, ahead of the ear,
                // while the end of the pass is still being heard.
                joinStage_ = JoinStage::Taken;
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (seekStage_ == SeekStage::Executing) {
                seekStage_ = SeekStage::None;
                SetReference(static_cast<double>(seekTargetMs_), Clock::now());
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            HandlePropertyChange(event);
            break;
        default:
            break;
    }
}

void MpvMediaPlayer::HandlePropertyChange(const mpv_event& event) {
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    if (event.reply_userdata == kCurrentAo) {
        NoteAudioOutput(*property);
        return;
    }
    if (!open_ || property->format == MPV_FORMAT_NONE) {
        return;
    }
    switch (event.reply_userdata) {
        case kTimePos: {
            // Reports during a seek belong to the old pass, and a paused
            // position stands still. When the decoder reaches the end, mpv
            // reports the end at once (sometimes just before eof-reached),
            // while the output still plays what it queued: from then on the
            // clock alone carries the position to the end.
            // Once mpv has gone back for a join, its reports (its seek's
            // target, then the new pass less what it has queued) do not tell
            // what is heard until the pass is confirmed: the clock alone
            // carries the position to the end of the pass.
            const double positionMs = *static_cast<const double*>(property->data) * 1000.0;
            const bool atEnd = lengthMs_ >= 0 && positionMs >= static_cast<double>(lengthMs_ - 1);
            if (seekStage_ == SeekStage::None && joinStage_ != JoinStage::Taken && !endReached_ &&
                !paused_ && !atEnd) {
                TakeReport(positionMs - tempoLagMs_);
            }
            break;
        }
        case kEndReached:
            // mpv's loop for a join ends the pass before the media's end and
            // then goes back: that end is not the media's.
            if (*static_cast<const int*>(property->data) != 0 && joinStage_ != JoinStage::Armed &&
                (seekStage_ == SeekStage::None || seekStage_ == SeekStage::Executing)) {
                if (seekStage_ == SeekStage::Executing) {
                    // A seek close to or beyond the end: what is left plays
                    // out without a restart report.
                    seekStage_ = SeekStage::None;
                    SetReference(static_cast<double>(seekTargetMs_), Clock::now());
                }
                endReached_ = true;
            }
            break;
        case kPause:
            // At the end, keep-open pauses mpv once the output has played out.
            if (endReached_ && !paused_ && *static_cast<const int*>(property->data) != 0) {
                drained_ = true;
            }
            break;
        case kDuration:
            if (fileLengthMs_ < 0) {
                const double seconds = *static_cast<const double*>(property->data);
                lengthMs_ = TruncateToInt(std::round(seconds * 1e6)) / 1000;
            }
            break;
        default:
            break;
    }
}

bool MpvMediaPlayer::HasAudioTrack() {
    std::int64_t count = 0;
    if (mpv_get_property(mpv_, "track-list/count", MPV_FORMAT_INT64, &count) < 0) {
        return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string name = "track-list/" + std::to_string(i) + "/type";
        char* type = mpv_get_property_string(mpv_, name.c_str());
        const bool audio = type != nullptr && std::strcmp(type, "audio") == 0;
        mpv_free(type);
        if (audio) {
            return true;
        }
    }
    return false;
}

void MpvMediaPlayer::NoteAudioOutput(const mpv_event_property& property) {
    const char* name =
        property.format == MPV_FORMAT_STRING ? *static_cast<char* const*>(property.data) : nullptr;
    // A new output starts with its own stream, whose mute state the sound
    // server may have restored from an earlier run: state it anew.
    streamMute_ = name != nullptr && std::strcmp(name, "pulse") == 0;
    streamMuted_ = -1;
    ApplyMuteState();
    // A WAV file is written as fast as mpv decodes: nothing to join for.
    joinLeadMs_ = name == nullptr || audioDriver_.empty() ? -1
                  : streamMute_                           ? kJoinLeadPulseMs
                                                          : kJoinLeadOtherMs;

    if (name == nullptr || audioDriver_.empty() || audioDriver_ == "null" || playsSilently_ ||
        std::strcmp(name, "null") != 0) {
        return;
    }
    playsSilently_ = true;
    // Queued: the notice may show a window, which must not happen inside a
    // read of the position.
    QMetaObject::invokeMethod(
        eventContext_.get(),
        [this] {
            if (silentFallbackNotice_) {
                silentFallbackNotice_();
            }
        },
        Qt::QueuedConnection);
}

void MpvMediaPlayer::TakeReport(double positionMs) {
    const Clock::time_point now = Clock::now();
    SettleSpeedChange(now);
    if (speedChange_ == SpeedChange::Awaiting) {
        // mpv counts the sound still on its way as if it played at the new
        // speed, so its report differs from what is heard by that sound's
        // length times the difference of the speeds: that tells when the
        // new speed is heard.
        const double shownMs =
            std::max(RunningPositionMs(now), static_cast<double>(lastPositionMs_) - lastLeadMs_);
        const double leftMs =
            std::clamp((positionMs - shownMs) / (earlierSpeed_ - speed_), 0.0, kMaxOutputDelayMs);
        speedChange_ = SpeedChange::Scheduled;
        changeHeardAt_ = now + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(leftMs));
        return;
    }
    if (speedChange_ == SpeedChange::Scheduled) {
        return;  // off by the sound still on its way, until it has played
    }
    double offsetMs = 0;
    if (smoothPosition_) {
        const double shownMs =
            std::max(RunningPositionMs(now), static_cast<double>(lastPositionMs_) - lastLeadMs_);
        offsetMs = shownMs - positionMs;
        if (std::abs(offsetMs) > kSnapMs * std::max(1.0, speed_)) {
            offsetMs = 0;
        }
    }
    SetReference(positionMs, now);
    offsetMs_ = offsetMs;
}

void MpvMediaPlayer::SetReference(double positionMs, Clock::time_point now) {
    referenceMs_ = positionMs;
    referenceTime_ = now;
    offsetMs_ = 0;
}

double MpvMediaPlayer::RunningPositionMs(Clock::time_point now) const {
    if (drained_) {
        return static_cast<double>(lengthMs_ >= 0 ? lengthMs_ : lastPositionMs_);
    }
    double position = referenceMs_;
    if (smoothPosition_ && !paused_) {
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(now - referenceTime_).count();
        const bool reportsStopped =
            endReached_ || joinStage_ == JoinStage::Taken || speedChange_ != SpeedChange::None;
        const Clock::time_point until =
            reportsStopped || elapsedMs <= kMaxExtrapolationMs
                ? now
                : referenceTime_ +
                      std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::milli>(kMaxExtrapolationMs));
        position += MediaMsBetween(referenceTime_, until);
        if (elapsedMs < kSlewMs) {
            position += offsetMs_ * (1.0 - elapsedMs / kSlewMs);
        }
    }
    if (lengthMs_ >= 0) {
        position = std::min(position, static_cast<double>(lengthMs_));
    }
    return position;
}

std::int64_t MpvMediaPlayer::MpvTimeMs(std::int64_t ms) const {
    const std::int64_t stamped = ms + static_cast<std::int64_t>(std::lround(tempoLagMs_));
    return lengthMs_ > ms ? std::min(stamped, lengthMs_ - 1) : stamped;
}

double MpvMediaPlayer::MediaMsBetween(Clock::time_point from, Clock::time_point to) const {
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return b > a ? std::chrono::duration<double, std::milli>(b - a).count() : 0.0;
    };
    switch (speedChange_) {
        case SpeedChange::None:
            break;
        case SpeedChange::Awaiting:
            return earlierSpeed_ * ms(from, to);
        case SpeedChange::Scheduled: {
            const Clock::time_point heard = std::clamp(changeHeardAt_, from, std::max(from, to));
            return earlierSpeed_ * ms(from, heard) + speed_ * ms(heard, to);
        }
    }
    return speed_ * ms(from, to);
}

void MpvMediaPlayer::SettleSpeedChange(Clock::time_point now) {
    if (speedChange_ != SpeedChange::Scheduled || now < changeHeardAt_) {
        return;
    }
    const double position = RunningPositionMs(now);
    speedChange_ = SpeedChange::None;
    SetReference(position, now);
}

std::int64_t MpvMediaPlayer::GetPosition() {
    if (mpv_ == nullptr) {
        return -1;
    }
    DrainEvents();
    if (!open_) {
        return -1;
    }
    const Clock::time_point now = Clock::now();
    LeaveJoinIfDue(now);
    if (seekStage_ != SeekStage::None) {
        return seekTargetMs_;
    }
    // Read ahead by the action lead; the next report is weighed against the
    // position without it, or the lead would be taken in again with every
    // report and grow.
    const double here = RunningPositionMs(now);
    const double ahead = streamMute_ ? RunningPositionMs(now + kActionLead) : here;
    lastLeadMs_ = ahead - here;
    lastPositionMs_ = std::max(lastPositionMs_, TruncateToInt(ahead));
    return lastPositionMs_;
}

std::int64_t MpvMediaPlayer::GetLength() {
    return GetLengthMs() / 1000;
}

std::int64_t MpvMediaPlayer::GetLengthMs() {
    if (mpv_ == nullptr) {
        return 0;
    }
    DrainEvents();
    return open_ && lengthMs_ > 0 ? lengthMs_ : 0;
}

bool MpvMediaPlayer::IsAtEnd() {
    if (mpv_ == nullptr) {
        return false;
    }
    DrainEvents();
    return open_ && playing_ && drained_ && seekStage_ == SeekStage::None;
}

bool MpvMediaPlayer::OpenFile(const std::string& path) {
    if (mpv_ == nullptr) {
        return false;
    }
    // Only an absolute path of a regular local file reaches mpv: a text that
    // mpv would take for an address ("http://..."), an option ("-v") or a
    // special file (a FIFO) is refused here, whoever passes it.
    std::error_code error;
    if (!path.starts_with('/') || !std::filesystem::is_regular_file(path, error)) {
        Close();  // a refused file closes the one held, as any open does
        return false;
    }
    DrainEvents();
    ResetFileState();
    fileLengthMs_ = ReadMp3PlayedLengthMs(path);
    SetPauseProperty(true);
    const char* command[] = {"loadfile", path.c_str(), nullptr};
    mpv_node result;
    if (mpv_command_ret(mpv_, command, &result) < 0) {
        return false;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64) {
                entryId_ = result.u.list->values[i].u.int64;
            }
        }
    }
    mpv_free_node_contents(&result);
    if (entryId_ < 0) {
        return false;
    }

    AwaitEvents(kOpenWait, [this] { return open_ || entryId_ < 0; });
    return open_;
}

bool MpvMediaPlayer::Close() {
    if (mpv_ == nullptr) {
        return false;
    }
    const char* command[] = {"stop", nullptr};
    mpv_command(mpv_, command);
    ResetFileState();
    return true;
}

bool MpvMediaPlayer::Play(std::int64_t ms) {
    if (mpv_ == nullptr) {
        return false;
    }
    DrainEvents();
    if (!open_) {
        return false;
    }
    playing_ = true;
    if (ms >= 0 && ms == joinStartMs_ && joinStage_ == JoinStage::Taken && !joinWithdrawn_) {
        // Confirmed by a caller that has read the position past the end.
        if (lastPositionMs_ > joinEndMs_) {
            // The jump mpv has made at the end: the pass heard now began
            // there, and the position runs on from the start.
            const Clock::time_point now = Clock::now();
            const double intoPass = RunningPositionMs(now) - static_cast<double>(joinEndMs_);
            EndJoin();
            SetReference(static_cast<double>(ms) + intoPass, now);
            lastPositionMs_ = ms;
            if (paused_) {
                paused_ = false;
                SetPauseProperty(false);
            }
            return true;
        }
    }
    if (ms >= 0 && lengthMs_ >= 0 && ms >= lengthMs_) {
        // mpv would report no seek to a point beyond the end, and a seek to
        // the end itself may play nothing: stand at the end at once.
        StandAtEnd();
    } else if (ms >= 0) {
        StartPass(ms, false);
    } else if (paused_) {
        // Resuming: the position stood still while paused and runs on from
        // the same value.
        SetReference(static_cast<double>(lastPositionMs_), Clock::now());
        paused_ = false;
        Unpause();
    }
    return true;
}

void MpvMediaPlayer::SetSpeed(double factor) {
    if (mpv_ == nullptr || factor == speed_) {
        return;
    }
    DrainEvents();
    const Clock::time_point now = Clock::now();
    SettleSpeedChange(now);
    // In the middle of a pass, playing or paused, the sound made at the speed
    // heard now is on its way to the output and is heard first: the position
    // runs on from where it reads at that speed until the first report
    // tells how long. After a seek, and at the end, nothing is on its way.
    const bool soundOnItsWay = open_ && playing_ && seekStage_ == SeekStage::None && !endReached_;
    if (soundOnItsWay) {
        if (!paused_) {
            SetReference(RunningPositionMs(now), now);
        }
        if (speedChange_ == SpeedChange::None) {
            earlierSpeed_ = speed_;
        }
        speedChange_ = factor == earlierSpeed_ ? SpeedChange::None : SpeedChange::Awaiting;
    } else {
        speedChange_ = SpeedChange::None;
    }
    speed_ = factor;
    mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &factor);
    if (seekStage_ == SeekStage::None) {
        tempoLagMs_ = 0;
    } else if (tempoStampsLate_ && OldTempoLagMs(factor) != tempoLagMs_) {
        // The seek on its way was aimed for the lag at the earlier speed.
        StartPass(seekTargetMs_, paused_);
    }
}

bool MpvMediaPlayer::TogglePause() {
    if (mpv_ == nullptr) {
        return false;
    }
    const std::int64_t position = GetPosition();
    // Ready (opened or stopped) or closed: mpv is paused at 0 only to keep
    // the file still; resuming it here would play a lesson nobody started.
    if (!open_ || !playing_) {
        return false;
    }
    if (paused_) {
        return Play(-1);
    }
    SetReference(static_cast<double>(position), Clock::now());
    paused_ = true;
    SetPauseProperty(true);
    return true;
}

bool MpvMediaPlayer::Stop() {
    if (mpv_ == nullptr) {
        return false;
    }
    DrainEvents();
    if (!open_) {
        return false;
    }
    playing_ = false;
    StartPass(0, true);
    return true;
}

void MpvMediaPlayer::ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) {
    if (mpv_ == nullptr) {
        return;
    }
    DrainEvents();
    if (!open_) {
        return;
    }
    if (joinStage_ == JoinStage::Taken) {
        // mpv has gone back already; another notice means that this jump
        // will not be confirmed.
        joinWithdrawn_ = joinWithdrawn_ || endMs != joinEndMs_ || startMs != joinStartMs_;
        return;
    }
    if (joinStage_ == JoinStage::Armed && endMs == joinEndMs_ && startMs == joinStartMs_) {
        return;  // the same notice again, as the end draws near: it stands
    }
    const double position = RunningPositionMs(Clock::now());
    const bool join = startMs >= 0 && endMs > startMs && lengthMs_ >= 0 && endMs < lengthMs_ &&
                      joinLeadMs_ > 0 && !endReached_ &&
                      static_cast<double>(endMs) - position >= joinLeadMs_ * std::max(1.0, speed_);
    if (!join) {
        EndJoin();
        return;
    }
    SetMpvLoop(startMs, endMs);
    joinStage_ = JoinStage::Armed;
    joinStartMs_ = startMs;
    joinEndMs_ = endMs;
}

void MpvMediaPlayer::SetMpvLoop(std::int64_t startMs, std::int64_t endMs) {
    // One round: after it mpv plays on through the end unless the next
    // notice sets the loop again.
    const std::string command = endMs < 0
                                    ? std::string("set ab-loop-a no; set ab-loop-b no")
                                    : "set ab-loop-count 1; set ab-loop-b no; set ab-loop-a " +
                                          SecondsText(MpvTimeMs(startMs)) + "; set ab-loop-b " +
                                          SecondsText(MpvTimeMs(endMs));
    mpv_command_string(mpv_, command.c_str());
}

void MpvMediaPlayer::EndJoin() {
    if (joinStage_ != JoinStage::None) {
        SetMpvLoop(-1, -1);
    }
    joinStage_ = JoinStage::None;
    joinStartMs_ = -1;
    joinEndMs_ = -1;
    joinWithdrawn_ = false;
}

void MpvMediaPlayer::LeaveJoinIfDue(Clock::time_point now) {
    if (joinStage_ != JoinStage::Taken || paused_) {
        return;
    }
    const double position = RunningPositionMs(now);
    const double due =
        static_cast<double>(joinEndMs_) + (joinWithdrawn_ ? 0 : kJoinGraceMs * speed_);
    if (position > due) {
        Play(TruncateToInt(position));
    }
}

void MpvMediaPlayer::StandAtEnd() {
    EndJoin();
    ++seekMarker_;  // a seek still under way no longer counts
    seekStage_ = SeekStage::None;
    speedChange_ = SpeedChange::None;
    paused_ = false;
    endReached_ = true;
    drained_ = true;
    SetReference(static_cast<double>(lengthMs_), Clock::now());
    lastPositionMs_ = lengthMs_;
    // mpv goes to its end too, paused there, so that a later resume plays
    // nothing; its reports are not taken while the end is reached.
    mpv_command_string(
        mpv_, ("set pause yes; seek " + SecondsText(lengthMs_) + " absolute+exact").c_str());
}

void MpvMediaPlayer::StartPass(std::int64_t ms, bool pause) {
    // While sound flows, the sound server holds what it has not yet mixed,
    // and plays it out until mpv's flush, which reaches the server only once
    // mpv's core has begun the seek: a jump back would let that much of the
    // next line through. The stream's own mute acts in the server at once
    // (and on what is mixed already, where the sink can take it back), so
    // the old pass is silenced before the seek, and the mute in force is
    // restored once mpv has flushed the old pass, before the new one is
    // written.
    const bool cut = streamMute_ && streamMuted_ == 0 && !paused_ && !drained_;
    if (cut) {
        SetStreamMute(true);
    }
    EndJoin();
    ++seekMarker_;
    speedChange_ = SpeedChange::None;  // mpv drops the sound on its way
    paused_ = pause;
    endReached_ = false;
    drained_ = false;
    seekStage_ = SeekStage::Requested;
    seekTargetMs_ = ms;
    tempoLagMs_ = tempoStampsLate_ ? OldTempoLagMs(speed_) : 0;
    SetReference(static_cast<double>(ms), Clock::now());
    lastPositionMs_ = ms;
    // One command list, run by mpv as a whole, so that the marker is queued
    // before anything the seek brings.
    const std::string marker =
        "script-message-to " + clientName_ + " " + kPassMessage + " " + std::to_string(seekMarker_);
    const std::string seek = "seek " + SecondsText(MpvTimeMs(ms)) + " absolute+exact";
    if (pause) {
        // Paused at once (the output is corked before the command returns),
        // so nothing of the old pass plays when the stream is unmuted.
        mpv_command_string(mpv_, (marker + "; set pause yes; " + seek).c_str());
        ApplyMuteState();
        return;
    }
    mpv_command_string(mpv_, (marker + "; " + seek).c_str());
    Unpause();
}

void MpvMediaPlayer::Unpause() {
    // mpv may be paused (after OpenFile or Stop, or by keep-open at the end)
    // with audio of the old position waiting in its output buffer. Unpausing
    // before a requested seek has begun would let the output play that audio
    // first; once mpv reports the seek, the buffer has been dropped.
    AwaitEvents(kSeekStartWait, [this] {
        return seekStage_ != SeekStage::Requested && seekStage_ != SeekStage::Marked;
    });
    ApplyMuteState();  // after a cut of the old pass, the mute in force again
    SetPauseProperty(false);
}

template <class Done>
void MpvMediaPlayer::AwaitEvents(std::chrono::milliseconds limit, Done done) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        const mpv_event* event = mpv_wait_event(mpv_, left);
        if (event->event_id != MPV_EVENT_NONE) {
            HandleEvent(*event);
        }
    }
}

void MpvMediaPlayer::SetPauseProperty(bool pause) {
    int flag = pause ? 1 : 0;
    mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvMediaPlayer::ResetFileState() {
    EndJoin();
    open_ = false;
    entryId_ = -1;
    fileLengthMs_ = -1;
    lengthMs_ = -1;
    playing_ = false;
    paused_ = true;
    endReached_ = false;
    drained_ = false;
    seekStage_ = SeekStage::None;
    speedChange_ = SpeedChange::None;
    SetReference(0, Clock::now());
    lastPositionMs_ = 0;
}

void MpvMediaPlayer::SetWaveVolume(std::uint32_t deviceValue) {
    if (mpv_ == nullptr) {
        return;
    }
    // Only changes go to mpv: the engine applies the volume on every tick.
    double volume = 100.0 * std::cbrt(DeviceVolumeShare(deviceValue));
    if (volume != volume_) {
        volume_ = volume;
        mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &volume);
    }
    muted_ = 0;
    ApplyMuteState();
}

void MpvMediaPlayer::MuteOutput() {
    if (mpv_ == nullptr) {
        return;
    }
    muted_ = 1;
    ApplyMuteState();
}

void MpvMediaPlayer::ApplyMuteState() {
    const bool muted = muted_ == 1;
    if (streamMute_) {
        if (SetStreamMute(muted)) {
            SetSoftMute(false);
            return;
        }
        streamMute_ = false;  // the output refused: mpv's own mute from now on
    }
    SetSoftMute(muted);
}

bool MpvMediaPlayer::SetStreamMute(bool muted) {
    if (streamMuted_ == (muted ? 1 : 0)) {
        return true;
    }
    int flag = muted ? 1 : 0;
    if (mpv_set_property(mpv_, "ao-mute", MPV_FORMAT_FLAG, &flag) < 0) {
        streamMuted_ = -1;
        return false;
    }
    streamMuted_ = flag;
    return true;
}

void MpvMediaPlayer::SetSoftMute(bool muted) {
    if (softMuted_ == (muted ? 1 : 0)) {
        return;
    }
    softMuted_ = muted ? 1 : 0;
    int flag = softMuted_;
    mpv_set_property(mpv_, "mute", MPV_FORMAT_FLAG, &flag);
}

}  // namespace vorlan
