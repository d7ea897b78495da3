// Whole-file reading and writing. Every file the player writes goes through
// WriteFileAtomic, so a crash or a full disk never leaves a half-written file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// Replaces the file at `path` with `bytes`: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target. On
// failure the old file is left as it was, the temporary file is removed, and
// `error` (when given) receives the reason.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

bool FileExists(const std::string& path);

}  // namespace vorlan
