/*
 * Appends each URL to the list in call order, duplicates included.
 */
#include "UrlRecorder.h"

namespace vorlan::test {

void UrlRecorder::Open(const QUrl& url) {
    urls.append(url);
}

}  // namespace vorlan::test
