// Folders that hold the learner's own files (the data folder, the notebook
// folder): made so that no other account can look into them from the moment
// they exist.
#pragma once

#include <string>

namespace vorlan {

// Makes `path` and every missing folder above it, each new one with mode 0700
// (the umask can only narrow it). Folders that are there already keep their
// mode: the learner may have chosen it. True when `path` is a folder
// afterwards; otherwise `error` (when given) receives the system's error
// number of the step that failed (ENOTDIR for a file in the way).
bool MakePrivateFolders(const std::string& path, int* error = nullptr);

}  // namespace vorlan
