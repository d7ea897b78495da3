// Room for the large buffers that a whole file is read into: its bytes, its
// text, the rows read from it.
//
// Such a buffer is written once, in one pass, into memory the system has just
// handed over, and each 4 KiB page of that memory costs a page fault of its
// own: for a file of many megabytes, more than the reading itself. Where the
// system offers huge pages on request, the buffer's whole 2 MiB spans are
// asked for as huge pages, each of them one fault. Elsewhere, and for
// buffers too small to hold such a span, nothing changes.
#pragma once

#include <cstddef>

namespace vorlan {

// Asks for huge pages for the whole 2 MiB spans of the `bytes` bytes at
// `data`; a hint that leaves the contents as they are.
void AdviseHugePages(void* data, std::size_t bytes);

// `buffer.reserve(count)` (a string or a vector), its room advised as
// AdviseHugePages says before anything is written into it. A buffer of two
// spans or more gets one span of room beyond `count`, never written, so that
// the span its last element falls in is whole and taken in one fault too.
template <typename Buffer>
void ReserveLarge(Buffer& buffer, std::size_t count) {
    constexpr std::size_t kSpan = std::size_t{2} << 20;
    const std::size_t bytes = count * sizeof(*buffer.data());
    buffer.reserve(bytes >= 2 * kSpan ? count + kSpan / sizeof(*buffer.data()) : count);
    AdviseHugePages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

}  // namespace vorlan
