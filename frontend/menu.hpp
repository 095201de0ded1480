// The program's main line: start-up, the menu cycle and the farewells.
#pragma once

#include <string_view>

#include "sim/program.hpp"

namespace kivo {

// What the program says of a font file that is too short, after its name.
inline constexpr std::string_view kFontSizeRule = "has to have the size 64 K and it doesn't.";

// Memory tests and font.dat; ends the program itself when they fail.
void StartUp(Program& program);
// The help screen, the pattern prompt, analysis and animation, until the end.
void MenuLoop(Program& program);
// a-z and the three CP437 letters a-ring, a-umlaut, o-umlaut to capitals.
Cp437Text UpperPattern(std::string_view text);

// StartUp and MenuLoop; the exit code of the end that the program took.
int RunProgram(Program& program);

}  // namespace kivo
