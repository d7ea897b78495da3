/*
 * Runs each export on a thread of its own and posts its outcome to context_ as a queued call, so
 * done_ runs in the event loop of the thread that made the exporter.
 */
#include "platform/CardExporter.h"

#include <QMetaObject>
#include <QObject>

#include "platform/AnkiPackage.h"

namespace vorlan {

CardExporter::CardExporter(Done done)
    : done_(std::move(done)), context_(std::make_unique<QObject>()) {}

CardExporter::~CardExporter() {
    // Each thread is joined here; a result one of them queued dies with
    // context_, unseen.
    exports_.clear();
}

void CardExporter::Start(std::uint64_t job, CardFile form, std::vector<ReviewEntry> entries,
                         std::string path, LocalDateTime today) {
    // The thread may keep this bare pointer because the destructor joins the threads before
    // context_ is destroyed.
    QObject* context = context_.get();
    // A finished thread keeps its place in exports_ until the destructor clears the list.
    exports_.emplace_back(
        [this, context, job, form, entries = std::move(entries), path = std::move(path), today] {
            std::string error;
            const bool written = form == CardFile::AnkiPackage
                                     ? WriteAnkiPackage(entries, path, today, &error)
                                     : WriteCardsCsv(entries, path, &error);
            QMetaObject::invokeMethod(
                context,
                [this, job, written, error = std::move(error)]() mutable {
                    done_(job, written, std::move(error));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace vorlan
