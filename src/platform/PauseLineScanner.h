// Finds the lines of lessons from their pauses, and measures the loudness of
// lessons, on threads of its own, so that the window never waits for a scan:
// the lesson plays on while its sound is decoded and measured, and the lines
// or the levels arrive on the window's thread when the scan is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/subtitles/PauseLines.h"

class QObject;

namespace vorlan {

class PauseLineScanner {
  public:
    // The lines of scan `search`; none when the file could not be decoded or
    // holds no speech.
    using Found = std::function<void(std::uint64_t search, std::vector<PauseLine> lines)>;

    // `found` runs on the thread that makes the scanner, from its event loop,
    // once for every scan that ends without being called off.
    explicit PauseLineScanner(Found found);
    // Calls off the scans still running and waits for them to end, which
    // takes a tenth of a second at most.
    ~PauseLineScanner();
    PauseLineScanner(const PauseLineScanner&) = delete;
    PauseLineScanner& operator=(const PauseLineScanner&) = delete;

    // Starts scanning the file at `path` (ScanPauseLines) and calls off the
    // scan started before, whose lines are no longer wanted.
    void Start(std::uint64_t search, const std::string& path);

    // The levels of the file at `path` (MeasureSoundLevels' FrameDb); none
    // when it could not be decoded.
    using Measured = std::function<void(const std::string& path, std::vector<float> frameDb)>;
    // Starts measuring the file at `path`, `measured` to run as `found`
    // does, and calls off the measuring started before.
    void MeasureLevels(const std::string& path, Measured measured);

  private:
    // A scan's work on its thread, and what it hands to the window's thread.
    using Work = std::function<std::function<void()>(std::stop_token stop)>;
    enum class Kind { PauseLines, Levels };
    struct Scan {
        Kind kind;
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Runs `work` on a thread of its own, calling off the scans of `kind`
    // still running; what it hands over runs unless it was called off.
    void Launch(Kind kind, Work work);

    Found found_;
    std::unique_ptr<QObject> context_;  // lives on the scanner's own thread
    std::list<Scan> scans_;
};

}  // namespace vorlan
