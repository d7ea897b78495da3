#include "support/PulseRig.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace vorlan::test {

namespace {

using Clock = std::chrono::steady_clock;

// How long the server and the recorder may take to come up on a loaded
// machine, and how long a stopped child may take to go.
constexpr std::chrono::seconds kStartLimit{15};
constexpr std::chrono::seconds kStopLimit{5};

// Starts `args[0]` (looked up on PATH) with `environment`, its standard
// output written to `outputPath` and its standard error to `errorPath`.
// Returns the child's id, or -1 when it could not be started.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> environment,
            const std::string& outputPath, const std::string& errorPath) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Its own process group, so that a terminal's Ctrl-C reaches the test
    // first and the test's teardown stops the child in order.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// True once `pid` has ended (and is reaped); false while it runs.
bool HasEnded(pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

// Sends `signal` and waits for the child to end; kills it when it will not.
void EndChild(pid_t pid, int signal) {
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    const Clock::time_point limit = Clock::now() + kStopLimit;
    while (!HasEnded(pid)) {
        if (Clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This process's environment less the variables that would lead a
// PulseAudio program to the machine's own server, folders or session bus.
std::vector<std::string> CleanEnvironment() {
    static const char* const kDropped[] = {
        "PULSE_",   "XDG_RUNTIME_DIR=",          "XDG_CONFIG_HOME=", "HOME=",
        "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_STATE_HOME="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool dropped = false;
        for (const char* prefix : kDropped) {
            dropped = dropped || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        }
        if (!dropped) {
            environment.emplace_back(*entry);
        }
    }
    return environment;
}

}  // namespace

PulseRig::PulseRig() {
    const std::string root = dir_.Path();
    for (const char* folder : {"home", "runtime", "state", "config"}) {
        std::filesystem::create_directory(root + "/" + folder);
        ::chmod((root + "/" + folder).c_str(), 0700);
    }
    std::vector<std::string> environment = CleanEnvironment();
    environment.insert(
        environment.end(),
        {"HOME=" + root + "/home", "XDG_RUNTIME_DIR=" + root + "/runtime",
         "PULSE_RUNTIME_PATH=" + root + "/runtime", "PULSE_STATE_PATH=" + root + "/state",
         "XDG_CONFIG_HOME=" + root + "/config"});
    const std::string socket = root + "/native";
    server_ = Spawn(
        {"pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "--disallow-exit",
         "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-target=stderr", "-n",
         "--load=module-null-sink sink_name=rig rate=" + std::to_string(kSampleRate) +
             " channels=2 format=s16le norewinds=1",
         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket},
        environment, "/dev/null", root + "/server.log");
    if (server_ < 0) {
        throw std::runtime_error("pulseaudio cannot be started (is it installed?)");
    }

    // Up when a client can talk to it.
    const Clock::time_point limit = Clock::now() + kStartLimit;
    while (true) {
        if (HasEnded(server_)) {
            server_ = -1;
            throw std::runtime_error("pulseaudio ended at start: " +
                                     ReadText(root + "/server.log"));
        }
        if (std::filesystem::exists(socket) &&
            RunTool("pactl", {"--server=unix:" + socket, "info"}) == 0) {
            return;
        }
        if (Clock::now() > limit) {
            StopServer();
            throw std::runtime_error("pulseaudio did not answer: " +
                                     ReadText(root + "/server.log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PulseRig::~PulseRig() {
    StopRecorder();
    StopMicrophone();
    StopServer();
}

std::string PulseRig::ServerAddress() const {
    return "unix:" + dir_.Path() + "/native";
}

void PulseRig::UseForThisProcess() const {
    ::setenv("PULSE_SERVER", ServerAddress().c_str(), 1);
}

void PulseRig::StartRecording(int latencyMs) {
    StopRecorder();
    const std::string path = dir_.File("monitor.raw");
    std::vector<std::string> environment = CleanEnvironment();
    environment.push_back("HOME=" + dir_.Path() + "/home");
    recorder_ = Spawn({"parec", "--server=" + ServerAddress(), "--device=rig.monitor", "--raw",
                       "--format=s16le", "--rate=" + std::to_string(kSampleRate), "--channels=1",
                       "--latency-msec=" + std::to_string(latencyMs)},
                      environment, path, dir_.File("recorder.log"));
    if (recorder_ < 0) {
        throw std::runtime_error("parec cannot be started (is pulseaudio-utils installed?)");
    }
    // The monitor delivers silence while nothing plays, so the first bytes
    // show that the recording runs.
    const Clock::time_point limit = Clock::now() + kStartLimit;
    std::error_code error;
    while (std::filesystem::file_size(path, error) == 0 || error) {
        if (HasEnded(recorder_)) {
            recorder_ = -1;
            throw std::runtime_error("parec ended at start: " +
                                     ReadText(dir_.File("recorder.log")));
        }
        if (Clock::now() > limit) {
            StopRecorder();
            throw std::runtime_error("parec recorded nothing");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

PcmAudio PulseRig::StopRecording() {
    StopRecorder();
    const std::string bytes = ReadText(dir_.File("monitor.raw"));
    PcmAudio audio;
    audio.sampleRate = kSampleRate;
    audio.samples.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto value =
            static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
        audio.samples.push_back(static_cast<float>(value) / 32768.0f);
    }
    return audio;
}

void PulseRig::AddMicrophone(int sampleRate, int periodMs) {
    const std::string server = "--server=" + ServerAddress();
    const std::string fifo = dir_.File("microphone");
    if (RunTool("pactl",
                {server, "load-module", "module-pipe-source", "source_name=mic", "file=" + fifo,
                 "format=s16le", "rate=" + std::to_string(sampleRate), "channels=1"}) != 0 ||
        RunTool("pactl", {server, "set-default-source", "mic"}) != 0) {
        throw std::runtime_error("the microphone cannot be added");
    }
    // A pipe whose server went away must end the feeding, not the test.
    ::signal(SIGPIPE, SIG_IGN);
    // The source holds the pipe open for reading: opening it to write never
    // waits. The rig reads it too, to drop what the source leaves.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int drain = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || drain < 0) {
        throw std::runtime_error("the microphone's pipe cannot be opened");
    }
    microphoneRate_ = sampleRate;
    microphonePeriodMs_ = periodMs;
    microphone_ = std::thread([this, fd, drain] { FeedMicrophone(fd, drain); });
}

void PulseRig::Say(const PcmAudio& audio) {
    if (audio.sampleRate != microphoneRate_) {
        throw std::runtime_error("the microphone hears at another rate");
    }
    const std::lock_guard<std::mutex> hold(sayingLock_);
    saying_.insert(saying_.end(), audio.samples.begin(), audio.samples.end());
}

void PulseRig::FeedMicrophone(int fd, int drain) {
    // A period at a time, on a steady schedule: the source passes on what it
    // reads at once, so the pace of the writes is the pace of the sound.
    const std::size_t chunk =
        static_cast<std::size_t>(microphoneRate_ * microphonePeriodMs_ / 1000);
    std::vector<std::int16_t> samples(chunk);
    std::vector<char> dropped(64 * 1024);
    Clock::time_point next = Clock::now();
    while (!stopMicrophone_.load()) {
        // A source nobody records from reads nothing. A microphone's sound is
        // gone when nobody takes it, so what the source left for longer than
        // a few chunks is dropped: a recording starts with what is heard now.
        int waiting = 0;
        if (::ioctl(drain, FIONREAD, &waiting) == 0 &&
            waiting > static_cast<int>(3 * chunk * sizeof(std::int16_t))) {
            while (::read(drain, dropped.data(), dropped.size()) > 0) {
            }
        }
        {
            const std::lock_guard<std::mutex> hold(sayingLock_);
            for (std::int16_t& sample : samples) {
                float value = 0;
                if (!saying_.empty()) {
                    value = std::clamp(saying_.front(), -1.0f, 32767.0f / 32768.0f);
                    saying_.pop_front();
                }
                sample = static_cast<std::int16_t>(std::lround(value * 32768.0f));
            }
        }
        if (::write(fd, samples.data(), samples.size() * 2) < 0 && errno != EINTR &&
            errno != EAGAIN) {
            break;
        }
        next += std::chrono::milliseconds(microphonePeriodMs_);
        std::this_thread::sleep_until(next);
    }
    ::close(drain);
    ::close(fd);
}

void PulseRig::StopMicrophone() {
    stopMicrophone_ = true;
    if (microphone_.joinable()) {
        microphone_.join();
    }
}

void PulseRig::StopRecorder() {
    // parec writes out what it holds on SIGINT.
    EndChild(recorder_, SIGINT);
    recorder_ = -1;
}

void PulseRig::StopServer() {
    EndChild(server_, SIGTERM);
    server_ = -1;
}

}  // namespace vorlan::test
