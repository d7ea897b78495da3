#include "platform/SoundDecoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <mpv/client.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/text/FileIO.h"
#include "platform/Mp3Decoder.h"
#include "platform/MpvSetup.h"

namespace vorlan {

namespace {

constexpr std::size_t kPieceSamples = 1 << 15;
// How often a decode in progress hands over what it has decoded so far and
// looks whether it is to stop.
constexpr double kHandOverSeconds = 0.02;

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

constexpr std::string_view kSoundFilePrefix = "vorlan-sound-";

// A temporary file that no other process can find and that goes with the
// process however it ends: made, then unlinked at once, kept open, and
// reached by mpv through this process's own "/dev/fd/N".
class TempFile {
  public:
    TempFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(kSoundFilePrefix) + "XXXXXX"))
                .string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            ::unlink(pattern.c_str());
        }
    }
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Empty when the file could not be made.
    std::string Path() const { return fd_ < 0 ? std::string() : "/dev/fd/" + std::to_string(fd_); }

  private:
    int fd_ = -1;
};

struct MpvDeleter {
    void operator()(mpv_handle* mpv) const { mpv_terminate_destroy(mpv); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDeleter>;

// An mpv that decodes into `rawFile` untimed, as mono 16-bit samples at
// `sampleRate`, with no sound device. Null when mpv cannot start.
MpvHandle StartDecoder(const std::string& rawFile, int sampleRate) {
    MpvHandle mpv(CreateSoundOnlyMpv());
    if (!mpv) {
        return nullptr;
    }
    const std::pair<const char*, std::string> settings[] = {
        {"idle", "yes"},
        {"gapless-audio", "no"},
        // The demuxer's own thread only passes packets on here, and costs a
        // third of the decoding time in hand-overs.
        {"demuxer-thread", "no"},
        {"ao", "pcm"},
        {"ao-pcm-file", rawFile},
        {"ao-pcm-waveheader", "no"},
        {"audio-format", "s16"},
        {"audio-channels", "mono"},
        {"audio-samplerate", std::to_string(sampleRate)},
    };
    for (const auto& [name, value] : settings) {
        mpv_set_option_string(mpv.get(), name, value.c_str());
    }
    if (mpv_initialize(mpv.get()) < 0) {
        return nullptr;
    }
    return mpv;
}

// Hands over the samples of a raw file as they arrive: mpv writes it while
// the sound is measured, so that measuring goes on beside decoding rather
// than after it.
class RawReader {
  public:
    explicit RawReader(const std::string& rawFile)
        : fd_(::open(rawFile.c_str(), O_RDONLY | O_CLOEXEC)), samples_(kPieceSamples) {}
    ~RawReader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // Hands over the whole samples written since the last call; a sample's
    // first byte waits for its second. False, with the reason, when the file
    // cannot be read.
    bool TakeNew(const std::function<void(std::span<const std::int16_t>)>& take,
                 std::string* error) {
        if (fd_ < 0) {
            SetError(error, SystemErrorText(errno));
            return false;
        }
        char* const bytes = reinterpret_cast<char*>(samples_.data());
        for (;;) {
            const ssize_t count = ::read(fd_, bytes + kept_, samples_.size() * 2 - kept_);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                SetError(error, SystemErrorText(errno));
                return false;
            }
            if (count == 0) {
                return true;
            }
            const std::size_t read = kept_ + static_cast<std::size_t>(count);
            take(std::span<const std::int16_t>(samples_.data(), read / 2));
            kept_ = read % 2;
            if (kept_ == 1) {
                bytes[0] = bytes[read - 1];
            }
        }
    }

  private:
    int fd_;
    std::vector<std::int16_t> samples_;
    std::size_t kept_ = 0;  // 1 when a sample's first byte waits at the start
};

// Waits until mpv has played the file loaded last to its end, handing over
// what it has written so far at every wait; false, with the reason, when it
// could not, or when `stop` was requested first.
bool AwaitEnd(mpv_handle* mpv, RawReader& reader,
              const std::function<void(std::span<const std::int16_t>)>& take, std::string* error,
              const std::stop_token& stop) {
    for (;;) {
        if (stop.stop_requested()) {
            SetError(error, "已停止");
            return false;
        }
        const mpv_event* event = mpv_wait_event(mpv, kHandOverSeconds);
        if (!reader.TakeNew(take, error)) {
            return false;
        }
        if (event->event_id == MPV_EVENT_SHUTDOWN) {
            SetError(error, "解码器已退出");
            return false;
        }
        if (event->event_id != MPV_EVENT_END_FILE) {
            continue;
        }
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            SetError(error, std::string("无法解码（") + mpv_error_string(end->error) + "）");
            return false;
        }
        return true;
    }
}

}  // namespace

bool DecodeSound(const std::string& path, int sampleRate,
                 const std::function<void(std::span<const std::int16_t>)>& take, std::string* error,
                 std::stop_token stop) {
    // Only a regular file: a FIFO or a device would keep mpv waiting.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetError(error, SystemErrorText(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, S_ISDIR(st.st_mode) ? SystemErrorText(EISDIR) : "不是普通文件");
        return false;
    }
    std::string failure;
    switch (DecodeMp3(path, sampleRate, take, failure, stop)) {
        case Mp3Decoding::Decoded:
            return true;
        case Mp3Decoding::Failed:
            SetError(error, std::move(failure));
            return false;
        case Mp3Decoding::NotRead:
            break;
    }
    const TempFile raw;
    if (raw.Path().empty()) {
        SetError(error, "无法建立临时文件：" + SystemErrorText(errno));
        return false;
    }
    RawReader reader(raw.Path());
    {
        const MpvHandle mpv = StartDecoder(raw.Path(), sampleRate);
        if (!mpv) {
            SetError(error, "无法启动 mpv");
            return false;
        }
        const char* command[] = {"loadfile", path.c_str(), nullptr};
        if (mpv_command(mpv.get(), command) < 0 ||
            !AwaitEnd(mpv.get(), reader, take, error, stop)) {
            return false;
        }
    }  // the output file is complete once mpv is gone
    return reader.TakeNew(take, error);
}

int RemoveStaleSoundFiles() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kSoundFilePrefix) || name.size() != kSoundFilePrefix.size() + 6) {
            continue;
        }
        const std::string path = (folder / entry->d_name).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            MadeBeforeThisRun(st) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

std::optional<SoundLevels> MeasureSoundLevels(const std::string& path, std::string* error,
                                              std::stop_token stop) {
    SoundLevels levels(kPauseScanRate);
    if (!DecodeSound(
            path, kPauseScanRate, [&](std::span<const std::int16_t> piece) { levels.Add(piece); },
            error, std::move(stop))) {
        return std::nullopt;
    }
    levels.Finish();
    return levels;
}

std::optional<std::vector<PauseLine>> ScanPauseLines(const std::string& path, std::string* error,
                                                     std::stop_token stop,
                                                     const PauseChoices& choices) {
    std::optional<SoundLevels> levels = MeasureSoundLevels(path, error, std::move(stop));
    if (!levels) {
        return std::nullopt;
    }
    return FindPauseLines(*levels, choices);
}

}  // namespace vorlan
