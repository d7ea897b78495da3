// What converting a track to another speed takes: the decoder that makes its
// WAV copy, the tempo change that makes the speed-changed copy from that, and
// the checks that keep the learner's own files safe. The Player runs the
// commands through ToolProcesses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/speed/SpeedTable.h"
#include "core/speed/ToolProcesses.h"

namespace vorlan {

// A decoder by the extension of the file it takes.
struct Decoder {
    std::string_view extension;  // lower case, without the "."
    std::string_view program;
    std::string_view package;  // the Debian package; empty when none has it
};

inline constexpr Decoder kDecoders[] = {
    {"mp3", "lame", "lame"},
    {"flac", "flac", "flac"},
    {"ape", "mac", ""},
    {"m4a", "faad", "faad"},
};

// The decoder for the file `path` by its extension (the text after its last
// "."), in any letter case; nullptr for any other extension.
const Decoder* DecoderFor(std::string_view path);

// The command that decodes `source` into the WAV file `wav`:
// "lame --decode S W", "flac -d -o W S", "mac S W -d", "faad -o W S".
ToolCommand DecodeCommand(const Decoder& decoder, const std::string& source,
                          const std::string& wav);

// " -tempo=" and the row's tempo change as a plain integer (" -tempo=30",
// " -tempo=-67"): the tempo changer's argument, with the space that parts it
// from the paths before it.
std::string TempoArgumentText(const SpeedRow& speed);

// The command that changes the tempo of `decodedWav` into `convertedWav` by
// `tempoArgument` (TempoArgumentText's text): "soundstretch W C -tempo=N".
// The run opens W for the program (its input argument).
ToolCommand TempoCommand(const std::string& decodedWav, const std::string& convertedWav,
                         std::string_view tempoArgument);

// About how many bytes the tempo change of `speed` writes for a decoded WAV
// of `decodedDataBytes` audio bytes: the length divides by 1 + N/100.
std::uint64_t TempoOutputBytes(std::uint64_t decodedDataBytes, const SpeedRow& speed);

struct ConversionPlan {
    // Why the conversion may not run ("处理失败：" goes before it); empty when
    // it may.
    std::string refusal;
    // The decoding; nothing when the decoded WAV is there already, playable,
    // and is used again.
    std::optional<ToolCommand> decode;
};

// Checks a conversion of `source` through `decodedWav` into `convertedWav`
// before anything is read or written. It is refused when either WAV path is
// the source itself, when either is reached through a link the learner may
// not follow (ResolveTrustedPath's reason; nothing behind it is looked at),
// when the source must be decoded but no decoder takes its
// extension, when either WAV path is no ".wav" name, and when either names
// something that is no WAV file (the learner's own file, a folder: never
// written over). A WAV at either path that is broken (cut short by an
// earlier failure) is written over.
ConversionPlan PlanConversion(const std::string& source, const std::string& decodedWav,
                              const std::string& convertedWav);

// What the learner is told when the run of `command` for `step` ("解码",
// "变速") ended in `outcome` other than Done: which program failed, why, and
// for a missing one what to install.
std::string ToolFailureText(std::string_view step, const ToolCommand& command,
                            const ToolOutcome& outcome);

}  // namespace vorlan
