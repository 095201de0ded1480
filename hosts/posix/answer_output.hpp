// A command's answer on standard output (a usage, a version, a report).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kivo {

// False where the text did not all arrive (a full disk, a closed output).
bool PrintAll(std::FILE* to, std::string_view text);

// The text on standard output and `code`; where it cannot all be written, the
// line "<program>: standard output: <reason>" on standard error and `failed`
// instead, so that a script never takes a lost answer for a good one.
int PrintAnswer(std::string_view program, std::string_view text, int code, int failed);

}  // namespace kivo
