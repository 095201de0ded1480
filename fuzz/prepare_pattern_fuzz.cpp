// PreparePattern driven by arbitrary input on the test host: the first line
// is the pattern (as the menu hands it over), the rest is typed at the
// dialogs; the input ends after it. Never a crash or a hang, the console
// stays within its grid, and an accepted pattern leaves counts the
// animation can hold.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontend/menu.hpp"
#include "sim/program.hpp"
#include "pattern/analysis.hpp"
#include "support/fake_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    std::string line = input.substr(0, lineEnd);
    const std::string typed = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    if (line.size() > 126) line.resize(126);  // what ReadLine lets through
    if (line.empty()) return 0;               // the menu ends there instead

    kivo::test::FakePlatform host;
    host.inputEnds = true;
    host.Type(typed);
    kivo::Program program(host);
    program.pattern = kivo::UpperPattern(line);
    if (program.pattern.size() != line.size()) std::abort();

    bool accepted = false;
    try {
        accepted = kivo::PreparePattern(program);
    } catch (const kivo::ProgramExit& exit) {
        if (exit.code != 0) std::abort();
        return 0;
    }
    if (host.CursorRow() < 0 || host.CursorRow() >= kivo::test::FakePlatform::kRows) std::abort();
    if (host.CursorColumn() < 0 || host.CursorColumn() > kivo::test::FakePlatform::kColumns) std::abort();
    if (accepted) {
        const kivo::SimState& sim = program.sim;
        if (sim.ballCount > 20) std::abort();
        if (sim.leftBalls < 0 || sim.rightBalls < 0 || sim.leftBalls + sim.rightBalls != sim.ballCount) std::abort();
        if (!std::isfinite(sim.vScale) || sim.vScale <= 0) std::abort();
    }
    return 0;
}
