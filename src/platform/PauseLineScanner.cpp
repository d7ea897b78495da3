#include "platform/PauseLineScanner.h"

#include <QMetaObject>
#include <QObject>
#include <optional>

#include "platform/SoundDecoder.h"

namespace vorlan {

PauseLineScanner::PauseLineScanner(Found found)
    : found_(std::move(found)), context_(std::make_unique<QObject>()) {}

PauseLineScanner::~PauseLineScanner() {
    for (Scan& scan : scans_) {
        scan.thread.request_stop();
    }
    // Each thread is joined here; a result one of them queued dies with
    // context_, unseen.
    scans_.clear();
}

void PauseLineScanner::Start(std::uint64_t search, const std::string& path) {
    // Scans that have ended are joined at once; one still running is called
    // off and ends within a tenth of a second.
    for (auto scan = scans_.begin(); scan != scans_.end();) {
        if (scan->ended->load()) {
            scan = scans_.erase(scan);
        } else {
            scan->thread.request_stop();
            ++scan;
        }
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject* context = context_.get();
    std::jthread thread([this, context, ended, search, path](std::stop_token stop) {
        std::optional<std::vector<PauseLine>> lines = ScanPauseLines(path, nullptr, stop);
        if (!stop.stop_requested()) {
            QMetaObject::invokeMethod(
                context,
                [this, search, found = lines.value_or(std::vector<PauseLine>{})]() mutable {
                    found_(search, std::move(found));
                },
                Qt::QueuedConnection);
        }
        ended->store(true);
    });
    scans_.push_back({std::move(thread), std::move(ended)});
}

}  // namespace vorlan
