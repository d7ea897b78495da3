// A lesson's sound decoded as fast as the machine allows, for measuring it
// rather than hearing it.
//
// An MP3 file is decoded by libmpg123 in the calling thread (Mp3Decoder.h),
// to the samples mpv would give. Any other file, and an MP3 that libmpg123
// cannot read, runs an mpv handle of its own, apart from the one that plays:
// no sound device and no clock (mpv's pcm output writes the decoded sound to
// a temporary file, which has no name and goes with the process however it
// ends, as fast as it decodes, mixed down to one channel and resampled to the
// rate asked for), so any file the player can play can be measured, at many
// times its real-time speed. The process's LC_NUMERIC must
// be "C", as libmpv needs (MpvMediaPlayer sets it). Calls may run on any
// thread, several at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "core/subtitles/PauseLines.h"

namespace vorlan {

// The rate at which lessons are decoded for their pauses: speech's sound,
// the soft beginnings of "s" and "f" included, lies below half of it.
inline constexpr int kPauseScanRate = 16000;

// Decodes the sound of the file at `path` and hands it to `take` in order, in
// pieces of mono 16-bit samples at `sampleRate`, while the decoding goes on
// (on the calling thread). False, with the reason in `error` (when given),
// when the path is no regular file, mpv cannot start, the file cannot be
// decoded, or `stop` was requested; some samples may have been handed over by
// then. A file without sound gives no samples and true.
bool DecodeSound(const std::string& path, int sampleRate,
                 const std::function<void(std::span<const std::int16_t>)>& take,
                 std::string* error = nullptr, std::stop_token stop = {});

// The levels of the file's sound at kPauseScanRate, finished; nothing when
// DecodeSound fails.
std::optional<SoundLevels> MeasureSoundLevels(const std::string& path, std::string* error = nullptr,
                                              std::stop_token stop = {});

// The lines found from the pauses of the file's sound (FindPauseLines over
// its levels at kPauseScanRate, with `choices`); nothing when DecodeSound
// fails.
std::optional<std::vector<PauseLine>> ScanPauseLines(const std::string& path,
                                                     std::string* error = nullptr,
                                                     std::stop_token stop = {},
                                                     const PauseChoices& choices = {});

// Removes the decode files that players of earlier versions, killed while
// they decoded, left in the temporary folder: only regular files of the
// learner's own named "vorlan-sound-XXXXXX" and made before this run began.
// Returns how many were removed.
int RemoveStaleSoundFiles();

}  // namespace vorlan
