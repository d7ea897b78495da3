// Small reads of the file system (files, folders, /proc) and one shell
// quoting, shared by the tests of saved and converted files.
#pragma once

#include <string>
#include <vector>

namespace vorlan::test {

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// The names of the entries of `folder` (files and folders, not below),
// sorted; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// Whether the process `pid` still runs: a zombie, ended but not yet reaped
// by its parent, runs no more.
bool ProcessRunning(const std::string& pid);

// `text` quoted for a POSIX shell script, whatever it holds.
std::string ShellQuoted(const std::string& text);

}  // namespace vorlan::test
