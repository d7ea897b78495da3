// Any bytes as a review list file: reading never fails, and the entries read,
// written as the player writes them, make valid UTF-8 that reads back as the
// same entries with no line skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/study/ReviewList.h"
#include "core/text/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::vector<ReviewEntry> entries =
        ParseReviewList({reinterpret_cast<const char*>(data), size});
    const std::string bytes = ReviewListBytes(entries);
    if (!IsValidUtf8(bytes)) {
        std::abort();
    }
    int skipped = 0;
    const std::vector<ReviewEntry> again = ParseReviewList(bytes, &skipped);
    if (skipped != 0 || again.size() != entries.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReviewEntry& a = entries[i];
        const ReviewEntry& b = again[i];
        if (a.lessonPath != b.lessonPath || a.startMs != b.startMs || a.endMs != b.endMs ||
            a.text != b.text || a.timesReviewed != b.timesReviewed ||
            a.marked.year != b.marked.year || a.marked.month != b.marked.month ||
            a.marked.day != b.marked.day || a.marked.hour != b.marked.hour ||
            a.marked.minute != b.marked.minute) {
            std::abort();
        }
    }
    return 0;
}
