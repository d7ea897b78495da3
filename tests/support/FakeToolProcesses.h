// A ToolProcesses that runs no program: a started run waits until the test
// plays the program's part with a Script, and then ends exactly as the real
// one's contract says (core/speed/ToolProcesses.h): the run's files
// (ToolRunFiles) are had at the start, the script's bytes go to the output's
// name in the private folder, Finish puts them in place or not, and the
// reports arrive through the ToolReports it was made with. The contract test
// runs one table of scripts on this fake and on the real processes.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/media/WavFile.h"
#include "core/speed/ToolProcesses.h"

namespace vorlan::test {

// A mono 16-bit PCM WAV file of silence, `lengthMs` long at `sampleRate`.
inline std::string SilentWavBytes(int lengthMs, int sampleRate = 8000) {
    const std::vector<std::int16_t> silence(
        static_cast<std::size_t>(static_cast<std::int64_t>(lengthMs) * sampleRate / 1000));
    return MonoPcmWavBytes(silence, sampleRate);
}

// WAV files a learner may keep, in layouts our tools never write.
enum class LearnersWav {
    ImaAdpcm,      // 4-bit IMA-ADPCM, as voice recorders write
    MuLaw,         // 8-bit μ-law, as telephone recordings are
    StreamedSize,  // 16-bit PCM whose sizes say "unknown" (0xFFFFFFFF), as streams are
    Tagged,        // 16-bit PCM with a "LIST" chunk before its data, as editors write
};

inline std::string LearnersWavBytes(LearnersWav kind) {
    const auto le = [](std::uint32_t value, int size) {
        std::string bytes;
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const auto riff = [&](const std::string& chunks) {
        return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
    };
    switch (kind) {
        case LearnersWav::ImaAdpcm:
            return riff("fmt " + le(20, 4) + le(0x11, 2) + le(1, 2) + le(8000, 4) + le(4055, 4) +
                        le(256, 2) + le(4, 2) + le(2, 2) + le(505, 2) + "fact" + le(4, 4) +
                        le(505 * 4, 4) + "data" + le(1024, 4) + std::string(1024, '\x11'));
        case LearnersWav::MuLaw:
            return riff("fmt " + le(18, 4) + le(7, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
                        le(1, 2) + le(8, 2) + le(0, 2) + "fact" + le(4, 4) + le(800, 4) + "data" +
                        le(800, 4) + std::string(800, '\xFF'));
        case LearnersWav::StreamedSize: {
            std::string bytes = SilentWavBytes(100);
            bytes.replace(4, 4, le(0xFFFFFFFF, 4));
            bytes.replace(40, 4, le(0xFFFFFFFF, 4));
            return bytes;
        }
        case LearnersWav::Tagged: {
            const std::string plain = SilentWavBytes(700);
            return riff(plain.substr(12, 24) + "LIST" + le(12, 4) + "INFOINAM" + le(0, 4) +
                        plain.substr(36));
        }
    }
    return {};
}

// SoundStretch's own layout of a copy made before our mark existed: a 4-byte
// "fact" chunk between "fmt " and "data", the data to the file's end.
inline std::string SoundStretchLayoutBytes(int lengthMs) {
    const std::string plain = SilentWavBytes(lengthMs);
    std::string bytes = plain.substr(0, 36) + "fact" + std::string("\x04\0\0\0", 4) +
                        std::string(4, '\0') + plain.substr(36);
    const std::uint32_t riffSize = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>((riffSize >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// `wav` as our conversion leaves it in place: with the program's mark.
inline std::string MarkedWavBytes(const std::string& wav) {
    const int fd = ::memfd_create("wav", MFD_CLOEXEC);
    std::string marked;
    if (fd >= 0 && ::write(fd, wav.data(), wav.size()) == static_cast<ssize_t>(wav.size()) &&
        AddProgramMark(fd) == 0) {
        marked.resize(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
        [[maybe_unused]] const ssize_t n = ::pread(fd, marked.data(), marked.size(), 0);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return marked;
}

// A speed copy our conversion made: `lengthMs` of silence, marked.
inline std::string OurCopyBytes(int lengthMs) {
    return MarkedWavBytes(SilentWavBytes(lengthMs));
}

// What a program does when it runs, in the terms of the contract.
struct ToolScript {
    std::optional<std::string> writes;  // the bytes it writes to its output; nothing: none
    int exitCode = 0;
    bool crashes = false;   // it is ended by a signal after writing
    std::string lastWords;  // the last line it prints
};

class FakeToolProcesses : public ToolProcesses {
  public:
    explicit FakeToolProcesses(ToolReports reports) : reports_(std::move(reports)) {}

    std::set<std::string> missing;      // programs that are found nowhere
    std::vector<ToolCommand> started;   // every command started, in order
    std::vector<ToolCommand> finished;  // every command whose run ended, in order

    std::string Find(const ToolCommand& command) override {
        return missing.count(command.program) != 0 ? "" : "/usr/bin/" + command.program;
    }
    void Start(const ToolCommand& command) override {
        started.push_back(command);
        pending_ = command;
        if (missing.count(command.program) == 0) {
            files_.emplace(command);
        }
    }
    void Cancel() override {
        files_.reset();
        pending_.reset();
    }
    bool Running() const { return pending_.has_value(); }

    // Reports `percent` for the run that is going, as the real one does while
    // its program runs.
    void ReportProgress(int percent, int elapsedSeconds = 0) {
        if (pending_ && reports_.progress) {
            reports_.progress({percent, elapsedSeconds});
        }
    }

    // Plays the program's part of the run that is going with `script`: a
    // missing program ends as NotFound, any other as the script says.
    void RunPending(const ToolScript& script = {SilentWavBytes(100), 0, false, {}}) {
        if (!pending_) {
            return;
        }
        const ToolCommand command = *pending_;
        pending_.reset();
        ToolOutcome exit{ToolEnd::NotFound, 0, {}};
        if (missing.count(command.program) != 0) {
            files_.reset();
        } else if (files_ && files_->Failure()) {
            exit = *files_->Failure();
        } else if (files_) {
            if (script.writes) {
                const int fd =
                    ::openat(files_->PrivateFolder(), files_->OutputName().c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n =
                        ::write(fd, script.writes->data(), script.writes->size());
                    ::close(fd);
                }
            }
            exit = script.crashes ? ToolOutcome{ToolEnd::Crashed, 0, script.lastWords}
                   : script.exitCode != 0
                       ? ToolOutcome{ToolEnd::Failed, script.exitCode, script.lastWords}
                       : ToolOutcome{ToolEnd::Done, 0, {}};
        }
        const ToolOutcome outcome = files_ ? files_->Finish(exit) : exit;
        files_.reset();
        finished.push_back(command);
        if (reports_.finished) {
            reports_.finished(outcome);
        }
    }

  private:
    ToolReports reports_;
    std::optional<ToolCommand> pending_;
    std::optional<ToolRunFiles> files_;
};

}  // namespace vorlan::test
