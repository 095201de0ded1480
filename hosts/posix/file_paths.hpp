// Paths as the output files and the history name them: a name's folder and
// last part, joined again, and the system's words for an error.
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo {

// "a/b/c" → "a/b"; "c" → "."; "/c" → "/".
std::string FolderOf(const std::string& path);
// "a/b/c" → "c".
std::string NameOf(const std::string& path);
std::string WithoutTrailingSlashes(std::string path);
std::string Joined(const std::string& folder, const std::string& name);
// Every link followed, absolute; false (errno set) when it cannot be.
bool RealPath(const std::string& path, std::string& out);
mode_t CurrentUmask();
// The system's words for the latest error.
std::string SystemError();

}  // namespace kivo
