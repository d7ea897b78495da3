/*
 * Runs each decoding job on its own thread and brings the outcome back to the thread that made the
 * scanner. The work returns a closure holding its result, which Launch queues to context_ for that
 * thread's event loop to run. A flag marks the worker's end, and a later launch then removes its
 * entry.
 */
#include "platform/PauseLineScanner.h"

#include <QMetaObject>
#include <QObject>
#include <optional>

#include "platform/SoundDecoder.h"

namespace vorlan {

PauseLineScanner::PauseLineScanner(Found found)
    : found_(std::move(found)), context_(std::make_unique<QObject>()) {}

PauseLineScanner::~PauseLineScanner() {
    // All are told to stop before any is joined, so they wind down side by side.
    for (Scan& scan : scans_) {
        scan.thread.request_stop();
    }
    // Each thread is joined here; a result one of them queued dies with
    // context_, unseen.
    scans_.clear();
}

void PauseLineScanner::Start(std::uint64_t search, const std::string& path) {
    Launch(Kind::PauseLines, [this, search, path](std::stop_token stop) {
        std::optional<std::vector<PauseLine>> lines = ScanPauseLines(path, nullptr, stop);
        // A failed decode becomes an empty list, so found_ still runs.
        return std::function<void()>(
            [this, search, found = lines.value_or(std::vector<PauseLine>{})]() mutable {
                found_(search, std::move(found));
            });
    });
}

void PauseLineScanner::MeasureLevels(const std::string& path, Measured measured) {
    Launch(Kind::Levels, [path, measured = std::move(measured)](std::stop_token stop) {
        std::optional<SoundLevels> levels = MeasureSoundLevels(path, nullptr, stop);
        std::vector<float> frameDb = levels ? levels->FrameDb() : std::vector<float>{};
        return std::function<void()>([path, measured, frameDb = std::move(frameDb)]() mutable {
            measured(path, std::move(frameDb));
        });
    });
}

void PauseLineScanner::Launch(Kind kind, Work work) {
    // Scans that have ended are joined at once; one of the same kind still
    // running is called off and ends within a tenth of a second.
    for (auto scan = scans_.begin(); scan != scans_.end();) {
        if (scan->ended->load()) {
            scan = scans_.erase(scan);
        } else {
            // Launching Levels leaves a running PauseLines scan alone. A called-off entry stays
            // listed, since erasing it now would block on the join.
            if (scan->kind == kind) {
                scan->thread.request_stop();
            }
            ++scan;
        }
    }
    // Shared because a Scan's destruction releases its flag before joining the thread, which may
    // still have to set it.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject* context = context_.get();
    std::jthread thread([context, ended, work = std::move(work)](std::stop_token stop) {
        std::function<void()> handOver = work(stop);
        if (!stop.stop_requested()) {
            QMetaObject::invokeMethod(context, std::move(handOver), Qt::QueuedConnection);
        }
        ended->store(true);
    });
    scans_.push_back({kind, std::move(thread), std::move(ended)});
}

}  // namespace vorlan
