// The outside programs of the speed conversion as the Player reaches them:
// each run starts one program (a decoder, the tempo changer) that writes one
// WAV file. The window runs real processes (platform/ToolRunner.h); the tests
// give the Player a fake that keeps the same contract, and one table of that
// contract runs on both.
//
// The contract of a run:
// - The program is found as Find says, started directly with its argument
//   list (no shell: every byte of a path reaches it unchanged), and never
//   waited for: Start returns at once.
// - It writes to a temporary file beside its output (TemporaryOutputPath),
//   never to the output itself. Only when it exits with 0 having written a
//   playable WAV does that file replace the output; otherwise it is removed
//   and the output stays as it was (FinishToolOutput). So an interrupted or
//   failed run never leaves a half-written copy.
// - While it runs, progress reports arrive; at its end exactly one finished
//   report. Reports arrive later, on the thread that called Start, through
//   the ToolReports the implementation was made with; never from inside
//   Start or Cancel.
// - Cancel ends the program and whatever it started, removes the temporary
//   file, and no report of that run follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

struct ToolCommand {
    std::string program;  // its name: "lame", "soundstretch", ...
    // The data folder's folder in which a program the learner placed there is
    // preferred to the one on PATH: "Encoder" or "soundstretch".
    std::string folder;
    // The Debian package that installs the program, for telling the learner
    // what is missing; empty when no package does.
    std::string package;
    std::vector<std::string> arguments;
    // arguments[outputArgument] names the WAV file the program makes; the run
    // gives the program its temporary name there instead.
    std::size_t outputArgument = 0;
    // About how large the output grows, for a percentage where the program
    // reports none; 0 when unknown.
    std::uint64_t expectedBytes = 0;

    const std::string& Output() const { return arguments[outputArgument]; }
};

// How a run ended.
enum class ToolEnd {
    Done,        // exited with 0; its playable WAV is now at the output
    NotFound,    // no such program, neither in the data folder nor on PATH
    NotStarted,  // found but could not be started (detail: why)
    Failed,      // exited with another code (exitCode; detail: its last words)
    Crashed,     // ended by a signal (detail: its last words)
    NoOutput,    // exited with 0 but left no playable WAV
    NotWritten,  // its WAV could not be put at the output (detail: why)
};

struct ToolOutcome {
    ToolEnd end = ToolEnd::Done;
    int exitCode = 0;
    std::string detail;
};

struct ToolProgress {
    int percent = -1;  // how far the program is, 0..100; -1 when unknown
    int elapsedSeconds = 0;
};

struct ToolReports {
    std::function<void(const ToolProgress&)> progress;
    std::function<void(const ToolOutcome&)> finished;
};

class ToolProcesses {
  public:
    virtual ~ToolProcesses() = default;
    // Where `command`'s program would be started from: the learner's own in
    // the data folder's `command.folder` when it may be trusted, else the one
    // on PATH; empty when there is none.
    virtual std::string Find(const ToolCommand& command) = 0;
    // Starts a run as the contract above says; only while no run is going.
    virtual void Start(const ToolCommand& command) = 0;
    // Ends the run that is going, if any, as the contract above says.
    virtual void Cancel() = 0;
};

// A name for a run's output while it is written: a hidden file beside the
// output, named after it, ending in ".wav" (so that clearing a folder's WAV
// files also removes one that a crash left behind), and not yet taken.
std::string TemporaryOutputPath(const std::string& output);

// The end of a run that wrote `temporary`, given how its program ended:
// when it exited with 0 (`exit.end` Done) and `temporary` is a playable WAV,
// it replaces `output` (Done, or NotWritten when it cannot); otherwise, and
// after any failure, `temporary` is removed and `output` is left untouched.
ToolOutcome FinishToolOutput(const std::string& temporary, const std::string& output,
                             ToolOutcome exit);

// How far a program is by the last progress it printed in `output`: LAME's
// "Frame#  120/2298", or a percentage written straight after its digits
// ("45%"). -1 when the text holds neither.
int ToolPercent(std::string_view output);

}  // namespace vorlan
