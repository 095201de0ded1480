// Program entry: KIVO on the real machine's hosts, after its command line.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/kivo/check_command.hpp"
#include "apps/kivo/generate_command.hpp"
#include "hosts/desktop/host_platform.hpp"
#include "hosts/terminal/terminal_display.hpp"
#include "apps/kivo/kivo_options.hpp"
#include "apps/kivo/ladder_command.hpp"
#include "apps/kivo/notation_check.hpp"
#include "apps/kivo/scripted_answers.hpp"
#include "apps/kivo/transition_command.hpp"
#include "hosts/posix/answer_output.hpp"
#include "frontend/menu.hpp"

namespace {

// The exit code for a command line that the parser refuses; nothing has been run by then.
constexpr int kUsageError = 2;

// Carries over only what concerns the host: the display, full screen and sound. A choice that is
// neither Window nor Terminal becomes Automatic.
kivo::HostOptions ToHostOptions(const kivo::KivoOptions& options) {
    kivo::HostOptions host;
    host.display = options.display == kivo::DisplayChoice::Window     ? kivo::HostOptions::Display::Window
                   : options.display == kivo::DisplayChoice::Terminal ? kivo::HostOptions::Display::Terminal
                                                                      : kivo::HostOptions::Display::Automatic;
    host.fullScreen = options.fullScreen;
    host.sound = options.sound;
    return host;
}

// The diagram's characters: UTF-8 where the terminal display would send its
// block characters, ASCII where the locale's character set is another.
bool TakesUtf8() {
    const std::string charset = kivo::LocaleCharacterSet();
    return kivo::ChooseCellShapes(nullptr, nullptr, charset.c_str()) != kivo::CellShapes::Whole;
}

}  // namespace

int main(int argc, char** argv) {
    kivo::KivoOptions options;
    std::string error;
    // the command line is read before the terminal is touched
    if (!kivo::ParseKivoOptions(argc, argv, options, error)) {
        // the reason alone, where it is seen, and where the rest is
        kivo::PrintAll(stderr, "kivo: " + error + "\nTry 'kivo --help' for more information.\n");
        return kUsageError;
    }
    if (options.help) return kivo::PrintAnswer("kivo", std::string(kivo::kKivoUsage), 0, 1);
    if (options.version) return kivo::PrintAnswer("kivo", kivo::KivoVersionText(), 0, 1);
    if (options.generate) return kivo::RunGenerate(options.words, options.filters, options.notation, stdout, stderr);
    if (options.transition) {
        std::string report, trouble;
        const int code =
            kivo::RunTransition(options.words[0], options.words[1], options.joined, report, trouble, options.notation);
        if (!trouble.empty()) kivo::PrintAll(stderr, trouble);
        return kivo::PrintAnswer("kivo", report, code, 1);
    }
    if (options.list) return kivo::PrintAnswer("kivo", kivo::NamedPatternList(), 0, 1);
    if (options.check) {
        std::string report;
        int code = 0;
        switch (options.notation) {
            case kivo::Notation::Own: code = kivo::RunCheck(*options.pattern, report); break;
            case kivo::Notation::Standard: code = kivo::RunNotationCheck(*options.pattern, report); break;
        }
        // a refusal in kivo's own words is a diagnostic, where every other is;
        // the program's message about a pattern is the report
        if (code == kivo::kCheckRefused && report.rfind("kivo: ", 0) == 0) {
            kivo::PrintAll(stderr, report);
            return code;
        }
        // 1 tells an invalid pattern: a lost report is trouble, as a refusal is
        return kivo::PrintAnswer("kivo", report, code, kivo::kCheckRefused);
    }

    if (options.ladder || options.causal) {
        std::string report;
        const kivo::DiagramRequest request{*options.pattern, options.balls, options.left, options.notation};
        const kivo::DiagramView view = options.ladder ? kivo::DiagramView::Ladder : kivo::DiagramView::Causal;
        const int code = kivo::RunDiagram(request, view, TakesUtf8(), report);
        if (code != 0) {
            kivo::PrintAll(stderr, "kivo: " + report);
            return code;
        }
        return kivo::PrintAnswer("kivo", report, 0, 1);
    }

    auto host = std::make_unique<kivo::HostPlatform>(ToHostOptions(options));
    if (options.display == kivo::DisplayChoice::Window && !host->OpenWindow()) {
        host.reset();  // the terminal as it was before the message
        kivo::PrintAll(stderr, "kivo: --window: no window can be opened here (no display reachable)\n");
        return 1;
    }
    if (options.display == kivo::DisplayChoice::Terminal && !host->TerminalCanShowPicture()) {
        host.reset();
        kivo::PrintAll(stderr, "kivo: --terminal: the animation needs standard output to be a terminal that takes "
                      "escape sequences (not TERM=dumb)\n");
        return 1;
    }
    kivo::ScriptedAnswers platform(*host, kivo::LinesFromOptions(options));
    platform.onAnswer = [&host](kivo::Question question, const kivo::Cp437Text& line) {
        if (question == kivo::Question::Pattern) host->RememberPattern(line);
    };
    kivo::Program program(platform);
    program.notation = options.notation;
    program.hands.choice = options.figure;
    const int code = kivo::RunProgram(program);
    // the text of a run that could not be written is no success
    if (const int lost = host->OutputError(); lost != 0) {
        kivo::PrintAll(stderr, std::string("kivo: standard output: ") + std::strerror(lost) + "\n");
        return code != 0 ? code : 1;
    }
    return code;
}
