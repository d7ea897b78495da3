// A ToolProcesses that runs no program: a started run waits until the test
// plays the program's part with a Script, and then ends exactly as the real
// one's contract says (core/speed/ToolProcesses.h): the run's files
// (ToolRunFiles) are had at the start, the script's bytes go to the output's
// name in the private folder, Finish puts them in place or not, and the
// reports arrive through the ToolReports it was made with. The contract test
// runs one table of scripts on this fake and on the real processes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/speed/ToolProcesses.h"

namespace vorlan::test {

// A mono 16-bit PCM WAV file of silence, `lengthMs` long at `sampleRate`.
inline std::string SilentWavBytes(int lengthMs, int sampleRate = 8000) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(lengthMs) * sampleRate / 1000 * 2;
    const auto le = [](std::uint32_t value, int size) {
        std::string bytes;
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
    return "RIFF" + le(36 + dataBytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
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
