// The length an MP3 file really plays, from the header its encoder wrote.
// Container durations of MP3 files are estimates that may be off by tens of
// milliseconds; the engine's end test needs the length decoders play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan {

// How many bytes of audio Mp3PlayedLengthMs looks at: the first frame is
// searched for within them.
inline constexpr std::size_t kMp3HeadBytes = 4096;

// Whether the two bytes at `head` begin the header of an MPEG audio frame:
// the frame sync, a version and a layer that exist.
bool StartsMpegAudioFrame(const unsigned char* head);

// Where the audio of an MP3 file begins: after the ID3v2 tag that its first
// ten bytes announce (and the tag's footer), else at 0.
std::uint64_t Mp3AudioOffset(std::string_view firstBytes);

// The milliseconds an MP3 plays whose audio (from Mp3AudioOffset on) begins
// with `audio`: from the Xing/Info header in its first frame and the
// encoder's extension after it (written by LAME and by FFmpeg), the frame
// count times the samples per frame, less the encoder delay and the padding
// recorded there. Decoders that honour the header (mpv's does) play exactly
// that many samples. -1 when there is no such header in the first
// kMp3HeadBytes bytes. Reads nothing outside `audio`.
std::int64_t Mp3PlayedLengthMs(std::string_view audio);

// The same for a file's leading bytes, the tag included: the audio is taken
// from Mp3AudioOffset on, as far as `fileStart` reaches.
std::int64_t Mp3PlayedLengthMsOfFileStart(std::string_view fileStart);

// The same for the file at `path`, reading only the tag's announcement and
// kMp3HeadBytes of audio. -1 when the file is no regular file or cannot be
// read; never blocks on a FIFO or a device.
std::int64_t ReadMp3PlayedLengthMs(const std::string& path);

}  // namespace vorlan
