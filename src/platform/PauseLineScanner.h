// Finds the lines of lessons from their pauses on threads of its own, so that
// the window never waits for a scan: the lesson plays on while its sound is
// decoded and measured, and the lines arrive on the window's thread when the
// scan is done.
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

  private:
    struct Scan {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    Found found_;
    std::unique_ptr<QObject> context_;  // lives on the scanner's own thread
    std::list<Scan> scans_;
};

}  // namespace vorlan
