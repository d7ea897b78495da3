// Any sound as the pause-line finder's input: random samples at a rate taken
// from the input, each held for a stretch of samples (so that a few kilobytes
// can make a sound of hours), given in pieces of any size. The lines come in
// order, never overlap, lie within the sound and start a little before their
// sound; written as a subtitle file and read back, they give the same rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleFile.h"

namespace {

// The next byte of the input, 0 once it is used up.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool Empty() const { return at >= size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    Input in{data, size};
    // 100 Hz to 25.6 kHz, each sample held 1 to 4096 times.
    const int rate = 100 * (1 + in.Byte());
    const std::size_t hold = 1 + (static_cast<std::size_t>(in.Byte()) << 4 | in.Byte() >> 4);
    std::vector<std::int16_t> samples;
    while (!in.Empty()) {
        const auto low = in.Byte();
        const auto sample = static_cast<std::int16_t>(in.Byte() << 8 | low);
        samples.insert(samples.end(), hold, sample);
    }

    SoundLevels levels(rate);
    std::size_t at = 0;
    for (std::size_t piece = 1; at < samples.size(); piece = piece * 7 % 1013 + 1) {
        const std::size_t n = std::min(piece, samples.size() - at);
        levels.Add(std::span(samples).subspan(at, n));
        at += n;
    }
    levels.Finish();
    const std::int64_t soundMs = static_cast<std::int64_t>(levels.FrameDb().size()) * kLevelFrameMs;

    const std::vector<PauseLine> lines = FindPauseLines(levels);
    std::int64_t previousEnd = 0;
    for (const PauseLine& line : lines) {
        if (line.startMs < previousEnd || line.startMs > line.soundStartMs ||
            line.soundStartMs - line.startMs > kLeadInMs || line.soundStartMs >= line.soundEndMs ||
            line.soundEndMs > soundMs) {
            std::abort();
        }
        previousEnd = line.soundEndMs;
    }

    // The file "保存为LRC字幕" writes, read as a track's subtitles.
    const std::vector<SubtitleRow> rows = PauseLineRows(lines);
    std::string file;
    for (const SubtitleRow& row : rows) {
        file += "[" + row.timeText + "]" + row.text;
    }
    file += "\r\n";
    if (ReadLrcRows(LyricTextOf(file)) != rows) {
        std::abort();
    }
    return 0;
}
