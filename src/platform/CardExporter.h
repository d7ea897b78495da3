// Writes the review list's cards on threads of its own, so that the window
// never waits while the lessons are decoded and the clips encoded; how each
// export went arrives on the window's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/stage/PlayerServices.h"
#include "core/study/ReviewList.h"

class QObject;

namespace vorlan {

class CardExporter {
  public:
    // How export `job` went: the reason, in Chinese, when it failed.
    using Done = std::function<void(std::uint64_t job, bool written, std::string error)>;

    // `done` runs on the thread that makes the exporter, from its event loop.
    explicit CardExporter(Done done);
    // Waits for the exports still running: a file half made is never left
    // (each is written whole or not at all).
    ~CardExporter();
    CardExporter(const CardExporter&) = delete;
    CardExporter& operator=(const CardExporter&) = delete;

    // Writes `entries` as `form` at `path` (WriteAnkiPackage, WriteCardsCsv),
    // the deck named after `today`.
    void Start(std::uint64_t job, CardFile form, std::vector<ReviewEntry> entries, std::string path,
               LocalDateTime today);

  private:
    Done done_;
    std::unique_ptr<QObject> context_;  // lives on the exporter's own thread
    std::list<std::jthread> exports_;
};

}  // namespace vorlan
