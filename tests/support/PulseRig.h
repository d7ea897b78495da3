// A private PulseAudio server for tests and benchmarks that must know what a
// listener hears.
//
// The server runs as a child of this process, with its own runtime, state
// and configuration folders in a temporary folder, no modules but a null sink
// named "rig" and the native protocol on a socket in that folder: nothing of
// the machine's own sound setup is read or touched. A recorder (parec) takes
// the sink's monitor, which carries exactly the samples a speaker on that
// sink would get, at the moment it would get them.
//
// The sink never takes back what it has mixed, as PipeWire's sinks and many
// devices do not. A null sink that did (PulseAudio's "rewind", on a mute, a
// pause or a flush) would still have handed the recorder the samples it took
// back, and dropped their replacement: the recording would show the old
// sound going on past a cut and the new sound starting late, neither of
// which a speaker would play. Without rewinds, a cut or a mute reaches the
// sound only after what the sink has mixed already (up to its latency), as
// on every sink that cannot rewind: the rig shows that worst case.
//
// Typical use: make the rig, UseForThisProcess() before libmpv's pulse output
// is opened, StartRecording(), play, StopRecording(), and analyse the
// recording with ToneAudio.h or ToneLesson.h.
//
// A rig has no input of its own, so the server's default input is the
// sink's monitor, as on a machine without a microphone. AddMicrophone gives
// it one: a source fed by the rig (a pipe source), which hears silence in
// real time until it is given something to hear (Say).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan::test {

class PulseRig {
  public:
    // The sample rate of the sink and of the recording.
    static constexpr int kSampleRate = 44100;

    // Starts the server and waits until it answers. Throws std::runtime_error
    // with the server's own words when it cannot start (not installed, no
    // permission): a test of what is heard must fail then, not pass silently.
    PulseRig();
    // Stops the recorder and the server, whatever state they are in.
    ~PulseRig();
    PulseRig(const PulseRig&) = delete;
    PulseRig& operator=(const PulseRig&) = delete;

    // The server's address in the form of PULSE_SERVER ("unix:/.../native").
    std::string ServerAddress() const;

    // Makes every PulseAudio client of this process that opens a connection
    // from now on (libmpv's pulse output) reach this server. Call it before
    // any thread of the process reads the environment.
    void UseForThisProcess() const;

    // Starts recording the sink's monitor (mono, kSampleRate) and returns once
    // the first samples have arrived. Throws std::runtime_error when the
    // recorder cannot start.
    //
    // The recorder asks for `latencyMs`, and the null sink runs with the
    // smallest latency any of its clients asks for: 10 ms is a sink kept
    // short by a low-latency client, as on a desktop where one runs; 100 ms
    // or more leaves the sink to what the player's own stream asks (about
    // half its buffer: some 10 ms for the player's 20 ms).
    void StartRecording(int latencyMs = 10);

    // Stops the recorder and returns everything it recorded since
    // StartRecording.
    PcmAudio StopRecording();

    // Adds the microphone "mic" (mono, `sampleRate`) and makes it the
    // server's default input. It hands its sound to the server every
    // `periodMs`, as a device does every period. Throws std::runtime_error
    // when the server refuses it.
    void AddMicrophone(int sampleRate = kSampleRate, int periodMs = 10);

    // The microphone hears `audio` (at its rate) from now on, after what it
    // was given before and has not heard yet; silence again afterwards.
    void Say(const PcmAudio& audio);

  private:
    void StopRecorder();
    void StopServer();
    void StopMicrophone();
    void FeedMicrophone(int fd, int drain);

    TempDir dir_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
    int microphoneRate_ = 0;
    int microphonePeriodMs_ = 10;
    std::mutex sayingLock_;
    std::deque<float> saying_;  // what the microphone is still to hear
    std::atomic<bool> stopMicrophone_{false};
    std::thread microphone_;
};

}  // namespace vorlan::test
