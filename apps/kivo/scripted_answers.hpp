// kivo's command line as answers: PATTERN, --balls, --left and --start
// answer the first pattern prompt, its dialogs and its key wait as if typed
// (hosts/common/scripted_answers.hpp does the answering).
#pragma once

#include <string_view>

#include "apps/kivo/kivo_options.hpp"
#include "hosts/common/scripted_answers.hpp"

namespace kivo {

// A command-line argument (UTF-8) as the line that typing it would give:
// characters without a CP437 byte and control characters are left out, and
// at most 126 characters are taken.
Cp437Text TypedLine(std::string_view utf8);

// The answers that the options give.
ScriptedLines LinesFromOptions(const KivoOptions& options);

}  // namespace kivo
