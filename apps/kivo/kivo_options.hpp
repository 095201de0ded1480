// kivo's command line: GNU style options, and at most one PATTERN.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notation.hpp"
#include "sim/hands.hpp"

namespace kivo {

enum class DisplayChoice {
    Automatic,  // the window where a display is reachable, otherwise the terminal
    Window,
    Terminal,
};

// The filters of --generate, as given.
struct GeneratorFilters {
    bool ground = false;
    bool excited = false;
    bool prime = false;
    bool count = false;
    std::vector<std::string> exclude;  // each --exclude, in order
    std::vector<std::string> include;  // each --include, in order
    bool any() const { return ground || excited || prime || count || !exclude.empty() || !include.empty(); }
    // the listing's kinds of pattern and its form
    bool sync = false;
    std::optional<std::string> multiplex;
    bool squeeze = false;
    bool noClusters = false;
    bool trueMultiplex = false;
    bool noComposites = false;
    bool bare = false;
    bool anyOfTheKinds() const {
        return sync || multiplex || squeeze || noClusters || trueMultiplex || noComposites || bare;
    }
};

struct KivoOptions {
    std::optional<std::string> pattern;  // UTF-8, as given
    std::optional<std::string> balls;    // the answers to the two dialogs, as if typed
    std::optional<std::string> left;
    bool start = false;                  // no wait for the key that starts the display
    DisplayChoice display = DisplayChoice::Automatic;
    bool fullScreen = false;
    bool sound = true;
    FigureChoice figure;                 // --hands, --juggler
    bool help = false;
    bool version = false;
    bool check = false;                  // check PATTERN and print the result
    // --ladder PATTERN, --causal PATTERN: its diagram as text
    bool ladder = false;
    bool causal = false;
    // the pattern tools: --generate BALLS MAXTHROW PERIOD with its filters,
    // --transition FROM TO, --list
    bool generate = false;
    bool transition = false;
    bool list = false;
    std::vector<std::string> words;      // what --generate and --transition take
    GeneratorFilters filters;
    bool joined = false;                 // --transition prints the joined pattern only
    Notation notation = Notation::Own;   // --notation standard: the jugglers' notation
};

// The usage that --help prints (and a bad command line, on standard error).
extern const std::string_view kKivoUsage;

// Fills `options`; false with one line in `error` for a bad command line.
bool ParseKivoOptions(int argc, char* const* argv, KivoOptions& options, std::string& error);

// What --version prints: the program's version and the libraries'.
std::string KivoVersionText();

}  // namespace kivo
