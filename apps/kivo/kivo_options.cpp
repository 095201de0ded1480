#include "apps/kivo/kivo_options.hpp"

#include <SDL.h>
#include <getopt.h>

#include <vector>

namespace kivo {

const std::string_view kKivoUsage =
    "Usage: kivo [OPTION]... [PATTERN]\n"
    "       kivo --check PATTERN\n"
    "An interactive siteswap juggling animator. Type a pattern at the prompt,\n"
    "answer the two dialogs and watch two hands juggle it. Given a PATTERN, kivo\n"
    "answers the prompt with it as if it had been typed.\n"
    "\n"
    "Options:\n"
    "  -b, --balls N      answer the ball count dialog of PATTERN with N\n"
    "  -l, --left N       answer the left hand dialog of PATTERN with N\n"
    "  -s, --start        start the animation of PATTERN at once: a dialog not\n"
    "                     answered keeps its proposal, and no key is waited for\n"
    "                     (but after the warning that the pattern looks wrong)\n"
    "  -c, --check        print what the dialogs propose for PATTERN and whether\n"
    "                     it is a valid siteswap; exit 0 valid, 1 not, 2 refused\n"
    "  -w, --window       show the animation in a window (a display is needed)\n"
    "  -t, --terminal     show the animation in the terminal itself\n"
    "  -f, --fullscreen   start the window full screen\n"
    "  -n, --no-sound     no throw tones\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and the libraries' versions and exit\n"
    "A refused pattern or answer shows the program's message and kivo goes on\n"
    "interactively. Without --window or --terminal the window is used where a\n"
    "display is reachable.\n"
    "\n"
    "At the pattern prompt:\n"
    "  Up, Down           earlier patterns (this run and earlier runs)\n"
    "  Left, Right, Home, End, Del, Backspace   edit the line\n"
    "  Enter              take the line; an empty line (or Ctrl-D) ends kivo\n"
    "\n"
    "Keys while it juggles:\n"
    "  S                  sound on or off\n"
    "  L                  centre line on or off\n"
    "  W, Q               zoom in, zoom out horizontally\n"
    "  +, -               faster, slower\n"
    "  P                  balls or dots\n"
    "  1-9                hide or show that ball\n"
    "  M, Right           pass a ball from one hand to the other\n"
    "  F12, Pause         pause and resume\n"
    "  Space              back to the pattern prompt\n"
    "  Esc                quit (closing the window does the same)\n"
    "  Alt+Enter          full screen on or off (in the window)\n"
    "\n"
    "The pattern history is kept in $XDG_STATE_HOME/kivo/history\n"
    "(~/.local/state/kivo/history by default).\n";

namespace {

constexpr option kLongOptions[] = {
    {"balls", required_argument, nullptr, 'b'},
    {"left", required_argument, nullptr, 'l'},
    {"start", no_argument, nullptr, 's'},
    {"check", no_argument, nullptr, 'c'},
    {"window", no_argument, nullptr, 'w'},
    {"terminal", no_argument, nullptr, 't'},
    {"fullscreen", no_argument, nullptr, 'f'},
    {"no-sound", no_argument, nullptr, 'n'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// "-" first: each PATTERN comes back in its turn (as option 1), so options
// may follow it also where POSIXLY_CORRECT would end the options at the first
// word that is none; ":" then: a missing value is told apart.
constexpr const char* kShortOptions = "-:b:l:scwtfnhV";

// The option as the user wrote it, for the message.
std::string Written(int argc, char* const* argv, int index) {
    if (index > 0 && index <= argc && argv[index - 1]) return argv[index - 1];
    return "?";
}

}  // namespace

bool ParseKivoOptions(int argc, char* const* argv, KivoOptions& options, std::string& error) {
    options = KivoOptions{};
    optind = 0;  // a fresh scan (GNU getopt), also when called again
    opterr = 0;  // the messages are ours
    std::vector<std::string> operands;
    for (;;) {
        const int previous = optind;
        const int opt = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (opt == -1) break;
        switch (opt) {
            case 1: operands.emplace_back(optarg); break;
            case 'b': options.balls = optarg; break;
            case 'l': options.left = optarg; break;
            case 's': options.start = true; break;
            case 'c': options.check = true; break;
            case 'w': options.display = DisplayChoice::Window; break;
            case 't': options.display = DisplayChoice::Terminal; break;
            case 'f': options.fullScreen = true; break;
            case 'n': options.sound = false; break;
            case 'h': options.help = true; break;
            case 'V': options.version = true; break;
            case ':': {
                const std::string written = Written(argc, argv, optind);
                error = "option '" + (written.rfind("--", 0) == 0 ? written : "-" + std::string(1, static_cast<char>(optopt))) +
                        "' needs a value";
                return false;
            }
            default: {
                const std::string written = Written(argc, argv, optind > previous ? optind : previous + 1);
                if (written.rfind("--", 0) != 0) {
                    error = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
                } else if (optopt != 0) {
                    error = "option '" + written.substr(0, written.find('=')) + "' takes no value";
                } else {
                    error = "unknown option '" + written + "'";
                }
                return false;
            }
        }
    }
    // the words after "--"
    for (int index = optind; index < argc; ++index) operands.emplace_back(argv[index]);
    if (options.help || options.version) return true;
    if (!operands.empty()) options.pattern = operands.front();
    if (operands.size() > 1) {
        error = "one PATTERN at most, not also '" + operands[1] + "'";
        return false;
    }
    if (options.check) {
        if (!options.pattern) {
            error = "--check needs a PATTERN";
            return false;
        }
        return true;
    }
    if (!options.pattern && (options.balls || options.left || options.start)) {
        error = "--balls, --left and --start answer the dialogs of a PATTERN given with them";
        return false;
    }
    return true;
}

std::string KivoVersionText() {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    std::string text = "kivo 1.0\n";
    text += "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
            std::to_string(linked.patch) + "\n";
#if defined(KIVO_GIFLIB_VERSION) && defined(KIVO_LIBPNG_VERSION)
    text += "giflib " KIVO_GIFLIB_VERSION " and libpng " KIVO_LIBPNG_VERSION " (in kivo-export)\n";
#endif
    return text;
}

}  // namespace kivo
