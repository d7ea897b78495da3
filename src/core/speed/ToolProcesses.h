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
// - It writes in a private folder of its own (ToolRunFiles): made afresh
//   beside the output (mode 0700), it is the program's working folder, taken
//   by the open folder and not by its path, and the program is given the
//   output's name in it. So nobody else can lay a link where it writes, even
//   beside an output in a folder others can write. Only when it exits with 0
//   having written a playable WAV is that file given the program's mark
//   (AddProgramMark) and renamed to the output, in the
//   output's folder as opened at the start, over a regular file or nothing;
//   otherwise the output stays as it was. The private folder goes at the end
//   of every run. So an interrupted or failed run never leaves a half-written
//   copy, and no run writes anything but the output.
// - An output that is reached through a link the learner may not follow
//   (ResolveTrustedPath) is never written: the run ends as NotWritten.
// - The file a program reads (arguments[inputArgument], when the command
//   names one) is opened by the run before the program starts, through links
//   the learner may follow only and only as a regular file, and the program
//   is given that open file ("/dev/fd/N"): a link laid at the path after the
//   check cannot lead it to another file. When it cannot be opened so, the
//   program does not start and the run ends as NotRead.
// - While it runs, progress reports arrive; at its end exactly one finished
//   report. Reports arrive later, on the thread that called Start, through
//   the ToolReports the implementation was made with; never from inside
//   Start or Cancel.
// - Cancel ends the program and whatever it started, removes the private
//   folder, and no report of that run follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
    // gives the program its name in the private folder there instead.
    std::size_t outputArgument = 0;
    // arguments[*inputArgument] names the WAV file the program reads, which
    // the run opens for it; nothing when the program reads the learner's own
    // lesson, which it opens itself.
    std::optional<std::size_t> inputArgument;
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
    Failed,      // exited with another code (exitCode; detail: its last words, as UTF-8)
    Crashed,     // ended by a signal (detail: its last words)
    NoOutput,    // exited with 0 but left no playable WAV
    // Its WAV could not be made or put at the output (detail: why, in the
    // learner's words: "磁盘已满" when the disk filled up, also while the
    // program wrote; "课文所在文件夹不可写入" when the folder refuses writing).
    NotWritten,
    NotRead,  // its input could not be opened for it (detail: why)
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

// Opens the regular file at `path` for reading, following only the links
// that ResolveTrustedPath follows; the descriptor (close-on-exec), or -1
// with `error` saying why, naming the file.
int OpenTrustedInput(const std::string& path, std::string* error);

// The files of one run as the contract above says: the input opened for the
// program, and the private folder in which it writes the output, made beside
// the output's folder opened at the start. Each implementation of
// ToolProcesses makes one at Start and lets it go at the end of the run.
class ToolRunFiles {
  public:
    // Opens and makes what `command`'s run needs; when that fails, Failure()
    // says how the run ends.
    explicit ToolRunFiles(const ToolCommand& command);
    // Removes the private folder and whatever the program left in it.
    ~ToolRunFiles();
    ToolRunFiles(const ToolRunFiles&) = delete;
    ToolRunFiles& operator=(const ToolRunFiles&) = delete;

    // How the run ends at once (NotRead, NotWritten) when its files could not
    // be had; nothing when the program may run.
    const std::optional<ToolOutcome>& Failure() const { return failure_; }
    // The program's arguments: the command's, with the input as the open
    // file's "/dev/fd/N" and the output as its name in the private folder.
    std::vector<std::string> Arguments() const;
    // The private folder, open: the program's working folder.
    int PrivateFolder() const { return private_; }
    // The output's name in it.
    const std::string& OutputName() const { return name_; }
    // The open input, which the program must inherit; -1 when none.
    int Input() const { return input_; }
    // How many bytes the program has written so far.
    std::uint64_t WrittenBytes() const;
    // The end of the run, given how its program ended: when it exited with 0
    // (`exit.end` Done) and wrote a playable WAV, that replaces the output
    // (Done, or NotWritten when it cannot); otherwise the output is left
    // untouched.
    ToolOutcome Finish(ToolOutcome exit);

  private:
    std::vector<std::string> arguments_;
    std::size_t outputArgument_;
    std::optional<std::size_t> inputArgument_;
    std::optional<ToolOutcome> failure_;
    int input_ = -1;
    int folder_ = -1;   // the output's folder
    int private_ = -1;  // the private folder in it
    std::string privateName_;
    std::string name_;  // the output's name
};

// Removes from `folder` the private folders that runs of earlier processes
// left behind (the player was killed while a program ran): only folders of
// ours, named ".NAME.vorlan-tmp-XXXXXX", the learner's own, mode 0700, held
// by no run that goes on (each run holds its folder's lock until its process
// ends), and holding nothing but the learner's own regular file NAME. A look-alike of anything else
// stays. Returns how many were removed.
int RemoveStaleRunFolders(const std::string& folder);

// How far a program is by the last progress it printed in `output`: LAME's
// "Frame#  120/2298", or a percentage written straight after its digits
// ("45%"). -1 when the text holds neither.
int ToolPercent(std::string_view output);

}  // namespace vorlan
