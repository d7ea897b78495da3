// The real ToolProcesses: each run is a process started with the program's
// path and its argument list (no shell, no batch file), its standard input
// empty, in a process group of its own so that Cancel ends whatever it
// started, dying with the player, working in the run's private folder and
// keeping the run's open input (ToolRunFiles). Paths reach the program as the
// bytes they are. Its output and errors go to one pipe, read on the progress
// clock for the progress and at the end for the last words of a failure.
// Runs only on a thread with a Qt event loop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/speed/ToolProcesses.h"

namespace vorlan {

class ToolRunner final : public ToolProcesses {
  public:
    // Programs are looked for in `dataDir`'s tool folders, then on PATH
    // (FindTool); the reports go to `reports`.
    ToolRunner(std::string dataDir, ToolReports reports);
    // Cancels a run that is still going.
    ~ToolRunner() override;
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    std::string Find(const ToolCommand& command) override;
    void Start(const ToolCommand& command) override;
    void Cancel() override;

    // How often a running program's progress is looked at and reported.
    static constexpr int kProgressIntervalMs = 200;

  private:
    // How much of a program's output is kept: enough for its last progress
    // line and its last words.
    static constexpr std::size_t kTailBytes = 4096;

    // What the pipe may hold between two looks at it.
    static constexpr int kPipeBytes = 1 << 20;

    // Empties the pipe of the program's output, keeping only the tail. It
    // is done, and the tail read for the progress, only when the progress is
    // reported (and at the end), so that a program printing without pause
    // costs the window's thread little.
    void ReadOutput();
    void CloseOutput();
    void KeepTail(std::string_view bytes);
    std::string_view Tail() const { return {tail_.data(), tailSize_}; }
    void ReportProgress();
    // The run's end: its outcome as the program left it, put through the
    // run files' Finish and reported.
    void End(ToolOutcome exit);
    // The program's last line of output, for a failure's detail.
    std::string LastWords() const;

    std::string dataDir_;
    ToolReports reports_;
    // Parent of everything that may call back into this object: destroyed
    // with it, so that no queued call outlives it.
    QObject guard_;
    std::unique_ptr<QProcess> process_;
    QTimer progressTimer_;
    QElapsedTimer clock_;
    std::unique_ptr<ToolRunFiles> files_;  // the run's files while it goes
    // The program's path and arguments as bytes, and the argument vector
    // execv takes, pointing into them.
    std::vector<std::string> execWords_;
    std::vector<char*> execArgv_;
    std::uint64_t expectedBytes_ = 0;
    int outputFd_ = -1;                    // the pipe's end we read
    std::array<char, kTailBytes> tail_{};  // the last bytes the program printed
    std::size_t tailSize_ = 0;
    bool tailChanged_ = false;  // since the progress was last read from it
    int percentFromOutput_ = -1;
    ToolProgress reported_;
    // Counts the runs: a report queued for a run that was cancelled since is
    // dropped.
    std::uint64_t run_ = 0;
};

}  // namespace vorlan
