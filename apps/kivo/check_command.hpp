// kivo --check PATTERN: the pattern check printed as plain text.
#pragma once

#include <string>
#include <string_view>

namespace kivo {

// Exit codes of the check.
inline constexpr int kCheckValid = 0;     // valid, or not judged (the text says which)
inline constexpr int kCheckInvalid = 1;   // two throws land in one beat
inline constexpr int kCheckRefused = 2;   // the prompt would refuse the pattern

// Checks the pattern (UTF-8, taken as if typed at the prompt) and appends
// the report to `out`; the exit code.
int RunCheck(std::string_view pattern, std::string& out);

}  // namespace kivo
