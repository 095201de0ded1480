// kivo --check --notation standard PATTERN: the jugglers' notation's check
// printed as plain text, with the exit codes of the program's own check.
#pragma once

#include <string>
#include <string_view>

namespace kivo {

// Checks the pattern (UTF-8, as given) in the jugglers' notation and appends
// the report to `out`; the exit code.
int RunNotationCheck(std::string_view pattern, std::string& out);

}  // namespace kivo
