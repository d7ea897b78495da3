#include "platform/VoiceRecorder.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <thread>

namespace vorlan {

namespace {

using Clock = std::chrono::steady_clock;

// How long a call waits for the sound server before it gives up on it.
constexpr auto kServerLimit = std::chrono::seconds(2);

// How much sound the server gathers before it hands a recording over: few
// wake-ups, and little of the end left on the way at Stop.
constexpr int kFragmentMs = 50;

std::string ServerErrorText(pa_context* context) {
    return pa_strerror(context != nullptr ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED);
}

// Ends `stream` (when there is one) with none of its callbacks run again.
void EndStream(pa_stream*& stream) {
    if (stream != nullptr) {
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
}

}  // namespace

// Everything libpulse's thread touches. Its callbacks run on that thread with
// the loop's lock held; the calls take the same lock.
struct VoiceRecorder::Pulse {
    VoiceRecorderOptions options;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    // The recording: its stream, what it delivered, why it ended early.
    pa_stream* record = nullptr;
    bool recording = false;
    LineKey line;
    std::vector<std::int16_t> samples;
    std::string recordError;

    // The playback: its stream, the samples and how far they were handed
    // over, which playback it is (so that the end of an earlier one is
    // recognised as such).
    pa_stream* play = nullptr;
    bool playing = false;
    std::vector<std::int16_t> playSamples;
    std::size_t playAt = 0;
    bool draining = false;
    std::uint64_t playback = 0;
    Finished finished;
    QObject* owner = nullptr;  // where the end is posted to

    // What the last query answered.
    std::string defaultSource;
    bool sourceFound = false;
    bool sourceIsMonitor = false;
    bool sourceUnplugged = false;
    std::string sourceName;

    // Waits, the lock held but released meanwhile, until `done` says so or
    // the server took too long.
    template <typename Done>
    bool WaitFor(Done done) {
        const Clock::time_point limit = Clock::now() + kServerLimit;
        while (!done()) {
            if (Clock::now() > limit) {
                return false;
            }
            pa_threaded_mainloop_unlock(loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop);
        }
        return true;
    }

    // Waits for `operation` to end (cancelling it when the server does not
    // answer in time) and releases it. False when it did not end.
    bool Finish(pa_operation* operation) {
        if (operation == nullptr) {
            return false;
        }
        const bool ended = WaitFor(
            [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!ended) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
        return ended;
    }

    // A ready connection, made anew when there is none or it failed; its
    // reason in `why` when there is none.
    bool Connected(std::string& why) {
        if (context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY) {
            return true;
        }
        DropConnection();
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Vorlan");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "vorlan");
        context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Vorlan", properties);
        pa_proplist_free(properties);
        if (context == nullptr ||
            pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            why = "无法连接声音服务器：" + ServerErrorText(context);
            return false;
        }
        WaitFor([this] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (pa_context_get_state(context) != PA_CONTEXT_READY) {
            why = "无法连接声音服务器：" + ServerErrorText(context);
            return false;
        }
        return true;
    }

    void DropConnection() {
        EndRecordStream();
        if (play != nullptr) {
            // The playback ends with the connection, as a failed one does.
            PostEnd(play);
        }
        EndPlayStream();
        if (context != nullptr) {
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    // Why the server's default input cannot be recorded; empty when it can.
    std::string Unavailable() {
        std::string why;
        if (!Connected(why)) {
            return why;
        }
        defaultSource.clear();
        sourceFound = false;
        if (!Finish(pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* info, void* self) {
                    static_cast<Pulse*>(self)->defaultSource =
                        info != nullptr && info->default_source_name != nullptr
                            ? info->default_source_name
                            : "";
                },
                this))) {
            return "声音服务器没有回答：" + ServerErrorText(context);
        }
        if (!defaultSource.empty() &&
            !Finish(pa_context_get_source_info_by_name(
                context, defaultSource.c_str(),
                [](pa_context*, const pa_source_info* info, int end, void* self) {
                    auto* pulse = static_cast<Pulse*>(self);
                    if (end != 0 || info == nullptr) {
                        return;
                    }
                    pulse->sourceFound = true;
                    pulse->sourceIsMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
                    pulse->sourceUnplugged = info->active_port != nullptr &&
                                             info->active_port->available == PA_PORT_AVAILABLE_NO;
                    pulse->sourceName =
                        info->description != nullptr ? info->description : info->name;
                },
                this))) {
            return "声音服务器没有回答：" + ServerErrorText(context);
        }
        if (!sourceFound) {
            return "没有录音设备：声音服务器没有任何输入（麦克风）";
        }
        if (sourceIsMonitor) {
            return "没有录音设备：声音服务器的默认输入“" + sourceName +
                   "”只是放音的监听，录不到你的声音";
        }
        if (sourceUnplugged) {
            return "麦克风没有插上：“" + sourceName + "”";
        }
        return {};
    }

    bool StartRecording(const LineKey& key) {
        pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(options.sampleRate), 1};
        record = pa_stream_new(context, "跟读录音", &format, nullptr);
        if (record == nullptr) {
            return false;
        }
        pa_stream_set_read_callback(
            record,
            [](pa_stream* stream, std::size_t, void* self) {
                static_cast<Pulse*>(self)->TakeRecorded(stream);
            },
            this);
        pa_stream_set_state_callback(
            record,
            [](pa_stream* stream, void* self) {
                auto* pulse = static_cast<Pulse*>(self);
                if (pa_stream_get_state(stream) == PA_STREAM_FAILED && pulse->recordError.empty()) {
                    pulse->recordError = "录音中断：" + ServerErrorText(pulse->context);
                }
            },
            this);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize =
            static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &format));
        if (pa_stream_connect_record(record, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
            EndRecordStream();
            return false;
        }
        recording = true;
        line = key;
        samples.clear();
        recordError.clear();
        return true;
    }

    // Moves what the stream holds into the recording, up to its limit.
    void TakeRecorded(pa_stream* stream) {
        const auto limit = static_cast<std::size_t>(options.maxMs * options.sampleRate / 1000);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            const std::size_t count = std::min(bytes / 2, limit - std::min(limit, samples.size()));
            if (data != nullptr) {
                const auto* first = static_cast<const std::int16_t*>(data);
                samples.insert(samples.end(), first, first + count);
            } else {
                // A hole: the server lost that much of the input.
                samples.resize(samples.size() + count, 0);
            }
            pa_stream_drop(stream);
        }
    }

    void EndRecordStream() { EndStream(record); }

    bool StartPlayback(const VoiceRecording& recording) {
        pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(recording.sampleRate), 1};
        play = pa_stream_new(context, "我的跟读", &format, nullptr);
        if (play == nullptr) {
            return false;
        }
        playSamples = recording.samples;
        playAt = 0;
        draining = false;
        pa_stream_set_write_callback(
            play,
            [](pa_stream* stream, std::size_t bytes, void* self) {
                static_cast<Pulse*>(self)->Refill(stream, bytes);
            },
            this);
        pa_stream_set_state_callback(
            play,
            [](pa_stream* stream, void* self) {
                if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
                    static_cast<Pulse*>(self)->PostEnd(stream);
                }
            },
            this);
        if (pa_stream_connect_playback(play, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0) {
            EndPlayStream();
            return false;
        }
        ++playback;
        playing = true;
        return true;
    }

    // Hands the server as much as it asks for; after the last sample, asks
    // to be told once all of it has been played.
    void Refill(pa_stream* stream, std::size_t bytes) {
        const std::size_t count = std::min(bytes / 2, playSamples.size() - playAt);
        if (count > 0) {
            pa_stream_write(stream, playSamples.data() + playAt, count * 2, nullptr, 0,
                            PA_SEEK_RELATIVE);
            playAt += count;
        }
        if (playAt == playSamples.size() && !draining) {
            draining = true;
            pa_operation* drain = pa_stream_drain(
                stream,
                [](pa_stream* drained, int, void* self) {
                    static_cast<Pulse*>(self)->PostEnd(drained);
                },
                this);
            if (drain != nullptr) {
                pa_operation_unref(drain);
            }
        }
    }

    // Tells the calling thread that the current playback has ended.
    // An ended stream that is no longer the playback's (its drain answered
    // after it was replaced) ends nothing.
    void PostEnd(pa_stream* stream) {
        if (stream != play) {
            return;
        }
        const std::uint64_t ended = playback;
        QMetaObject::invokeMethod(
            owner, [this, ended] { EndedOnCallingThread(ended); }, Qt::QueuedConnection);
    }

    void EndedOnCallingThread(std::uint64_t ended) {
        pa_threaded_mainloop_lock(loop);
        const bool current = playing && ended == playback;
        Finished done;
        if (current) {
            EndPlayStream();
            playing = false;
            done = std::move(finished);
            finished = nullptr;
        }
        pa_threaded_mainloop_unlock(loop);
        if (done) {
            done();
        }
    }

    void EndPlayStream() {
        EndStream(play);
        playSamples.clear();
        playSamples.shrink_to_fit();
    }
};

VoiceRecorder::VoiceRecorder(const VoiceRecorderOptions& options)
    : pulse_(std::make_unique<Pulse>()), context_(std::make_unique<QObject>()) {
    pulse_->options = options;
    pulse_->owner = context_.get();
    pulse_->loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(pulse_->loop, "vorlan-voice");
    pa_threaded_mainloop_start(pulse_->loop);
}

VoiceRecorder::~VoiceRecorder() {
    pa_threaded_mainloop_lock(pulse_->loop);
    pulse_->DropConnection();
    pa_threaded_mainloop_unlock(pulse_->loop);
    pa_threaded_mainloop_stop(pulse_->loop);
    pa_threaded_mainloop_free(pulse_->loop);
}

std::string VoiceRecorder::Unavailable() {
    pa_threaded_mainloop_lock(pulse_->loop);
    std::string why = pulse_->Unavailable();
    pa_threaded_mainloop_unlock(pulse_->loop);
    return why;
}

bool VoiceRecorder::Start(const LineKey& line) {
    pa_threaded_mainloop_lock(pulse_->loop);
    const bool started =
        !pulse_->recording && pulse_->Unavailable().empty() && pulse_->StartRecording(line);
    pa_threaded_mainloop_unlock(pulse_->loop);
    return started;
}

std::optional<VoiceTake> VoiceRecorder::Stop() {
    pa_threaded_mainloop_lock(pulse_->loop);
    std::optional<VoiceTake> take;
    if (pulse_->recording) {
        pulse_->EndRecordStream();
        pulse_->recording = false;
        take = VoiceTake{std::move(pulse_->line),
                         {pulse_->options.sampleRate, std::move(pulse_->samples)},
                         std::move(pulse_->recordError)};
        pulse_->samples = {};
    }
    pa_threaded_mainloop_unlock(pulse_->loop);
    return take;
}

bool VoiceRecorder::IsRecording() const {
    return pulse_->recording;
}

bool VoiceRecorder::PlayRecording(const VoiceRecording& recording, Finished finished) {
    if (recording.samples.empty() || recording.sampleRate <= 0) {
        return false;
    }
    pa_threaded_mainloop_lock(pulse_->loop);
    pulse_->EndPlayStream();
    pulse_->playing = false;
    pulse_->finished = nullptr;
    std::string why;
    const bool started = pulse_->Connected(why) && pulse_->StartPlayback(recording);
    if (started) {
        pulse_->finished = std::move(finished);
    }
    pa_threaded_mainloop_unlock(pulse_->loop);
    return started;
}

void VoiceRecorder::StopPlayback() {
    pa_threaded_mainloop_lock(pulse_->loop);
    pulse_->EndPlayStream();
    pulse_->playing = false;
    pulse_->finished = nullptr;
    pa_threaded_mainloop_unlock(pulse_->loop);
}

bool VoiceRecorder::IsPlaying() const {
    return pulse_->playing;
}

}  // namespace vorlan
