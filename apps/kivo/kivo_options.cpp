/*
 * Turns the words of the command line into a filled KivoOptions or into one line of refusal, and
 * supplies the help and version texts. The scan runs getopt_long over a private array of word
 * pointers, in which negative numbers have lost their minus sign, and collects plain words as
 * operands. Rules that join several options are checked after the scan, since the options may come
 * in any order. ParseToolOptions goes first and settles the pattern tools; what remains is a
 * PATTERN to check, draw or play. getopt keeps its position in global variables, so two parses
 * must not run at the same time.
 */
#include "apps/kivo/kivo_options.hpp"

#include <SDL.h>
#include <getopt.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/utf8.hpp"

namespace kivo {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file. The text is not built from kLongOptions, so
// an option added there has to be described here by hand as well.
const std::string_view kKivoUsage =
    "Usage: kivo [OPTION]... [PATTERN]\n"
    "       kivo --check PATTERN\n"
    "       kivo --ladder PATTERN    kivo --causal PATTERN\n"
    "       kivo --generate BALLS MAXTHROW PERIOD [FILTER]...\n"
    "       kivo --transition FROM TO [--joined]\n"
    "       kivo --list\n"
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
    "      --ladder       print the ladder diagram of PATTERN as it is animated:\n"
    "                     a rail a hand, time running down, a line a throw from\n"
    "                     its beat to the beat the ball is thrown again\n"
    "      --causal       print its causal diagram: an arrow from each throw to\n"
    "                     the throw the catching hand makes before it, for room\n"
    "  -w, --window       show the animation in a window (a display is needed)\n"
    "  -t, --terminal     show the animation in the terminal itself\n"
    "  -f, --fullscreen   start the window full screen\n"
    "  -n, --no-sound     no throw tones\n"
    "      --hands        draw the two hands, following the balls (J hides and\n"
    "                     shows them while it juggles)\n"
    "      --juggler      draw a juggler behind the balls too (brings --hands)\n"
    "      --notation standard  read patterns (the prompt's, PATTERN, --check's) in\n"
    "                     the jugglers' notation instead of KIVO's own (below)\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and the libraries' versions and exit\n"
    "A refused pattern or answer shows the program's message and kivo goes on\n"
    "interactively. Without --window or --terminal the window is used where a\n"
    "display is reachable.\n"
    "\n"
    "KIVO's own notation (the default; letters in either case):\n"
    "  0-9                a throw of that weight; 0 is an empty beat\n"
    "  .                  a beat without a throw\n"
    "  S                  the next throw from the same hand as the one before\n"
    "  T                  the next throw over the top (a tennis throw)\n"
    "  M, O               the next throw lands in the middle, the outside column\n"
    "  !                  reverse: throws switch direction, until the next !\n"
    "  +                  the next throw follows at once (quick succession)\n"
    "  A modifier stands in front of the throw it changes: in T3 the T belongs to\n"
    "  the 3.\n"
    "  Examples: 3  531  441  97531  5T1  !423  3+3.  S3\n"
    "\n"
    "Pattern tools (siteswaps of throws 0 to 9, one throw a beat):\n"
    "  --check PATTERN    also gives the state before its first throw, whether it\n"
    "                     starts from the ground state (and the throws into it and\n"
    "                     back out where not) and whether it is prime\n"
    "  A state tells when the balls in the air come down, as 1s and 0s, the next\n"
    "  beat first: State : 1101 is a ball landing now (the one thrown next), one a\n"
    "  beat later, none the beat after and one after that (51 starts there). The\n"
    "  ground state of b balls is b 1s, the cascade's: 111 for 3 balls.\n"
    "  --generate BALLS MAXTHROW PERIOD\n"
    "                     every siteswap of BALLS balls, throws 0 to MAXTHROW (9 at\n"
    "                     most) and PERIOD throws (1 to 126), one a line, each once\n"
    "    --ground         only those that some rotation starts from the ground state\n"
    "    --excited        only those that no rotation does\n"
    "    --prime          only those whose walk passes no state twice\n"
    "    --exclude DIGITS no throw of these heights\n"
    "    --include THROWS only those holding THROWS in a row (in some rotation)\n"
    "    --count          only how many there are (for a range of periods, in all)\n"
    "    --no-composites  only those whose walk passes its lowest state once (not\n"
    "                     made of shorter ones)\n"
    "    PERIOD may be a range such as 1-4; --include and --exclude may be given\n"
    "    more than once, and then all of them hold; an --include longer than the\n"
    "    period is looked for in the pattern repeated\n"
    "  --transition FROM TO\n"
    "                     the fewest throws from FROM to TO and back, and a pattern\n"
    "                     that juggles FROM twice, goes over, TO twice and back\n"
    "    --joined         only that pattern, as in\n"
    "                     kivo \"$(kivo --transition 3 51 --joined)\"\n"
    "  --list             well-known patterns with their names, to type or to give\n"
    "Examples: kivo --generate 3 5 3    kivo --generate 5 9 12 --prime --count\n"
    "          kivo --check 51          kivo --transition 3 441\n"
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
    "  J                  with --hands or --juggler: hide or show them\n"
    "  F12, Pause         pause and resume\n"
    "  Space              back to the pattern prompt\n"
    "  Esc                quit (closing the window does the same)\n"
    "  Alt+Enter          full screen on or off (in the window)\n"
    "\n"
    "The jugglers' notation (--notation standard):\n"
    "  0-9, a-z           throws of weight 0 to 35 (a is 10; either case)\n"
    "  (4,2x)             both hands throw at once; x makes a throw cross\n"
    "  *                  at the end: the pairs again with the hands swapped\n"
    "  [32]               several balls thrown together by one hand\n"
    "  <3p|3p>            two jugglers' throws at one beat; p passes to the other\n"
    "                     juggler (p2: to juggler 2; [3p/3] in a multiplex);\n"
    "                     <3p 3|3p 3> is <3p|3p><3|3>\n"
    "  It fixes the balls and where they start, so the dialogs are not asked.\n"
    "  --check writes its states as above, a digit a beat, higher where several\n"
    "  balls land together ([43]14: 2101); in pairs a (left,right) a pair, the\n"
    "  next first ((1,1)(1,0): the ground state of 3); two jugglers' between\n"
    "  < | > (<111|111>). --transition joins patterns of one kind.\n"
    "  With it --generate takes MAXTHROW up to 35 (or as a throw: b for 11; 33 has\n"
    "  no character, x being the crossing, so it is never thrown), and lists each\n"
    "  excited pattern between the throws into it from the ground state and back\n"
    "  out (4  450  2); these options go with it:\n"
    "    --sync           synchronous patterns, both hands at once: PERIOD counts\n"
    "                     beats, two a pair ((4,2x)(4x,2) is period 4), throws even;\n"
    "                     a pattern and its mirror image are two\n"
    "    --multiplex N    at most N balls thrown by one hand at once ([43]1)\n"
    "    --squeeze        also balls from different throws caught by one hand at\n"
    "                     once (holds, 2s that stay in the hand, are not caught)\n"
    "    --no-clusters    no balls of one weight thrown together to one hand ([33])\n"
    "    --true-multiplex only those with a multiplex throw holding no hold\n"
    "    --bare           one pattern a line, without the ways in and out\n"
    "  Examples: kivo --generate 3 4 2 --sync --notation standard\n"
    "            kivo --generate 3 4 3 --multiplex 2 --notation standard\n"
    "            kivo --generate 5 b 1-5 --excited --bare --notation standard\n"
    "  Examples: kivo --notation standard '(4,2x)*'   (the box)\n"
    "            kivo --notation standard b97531    kivo --notation standard '[32]1'\n"
    "\n"
    "The pattern history is kept in $XDG_STATE_HOME/kivo/history\n"
    "(~/.local/state/kivo/history by default).\n"
    "\n"
    "Environment:\n"
    "  KIVO_CELLS         the cells of the picture in the terminal: halves (half\n"
    "                     blocks, the default), quadrants or sextants (finer, for\n"
    "                     a terminal that draws them whole; sextants are the\n"
    "                     default in kitty), whole (one colour a cell, for a font\n"
    "                     without block characters, which shows boxes instead)\n"
    "  COLORTERM          truecolor or 24bit: the terminal picture in 24-bit\n"
    "                     colour, otherwise in 256 colours\n";

namespace {

// the pattern tools' options have long names only
enum : int {
    // The numbering starts above every character code, so these values cannot collide with the
    // short options' letters, with the 1 that marks an operand, or with the ':' and '?' that
    // getopt returns for errors.
    kGenerate = 256,
    kGround,
    kExcited,
    kPrime,
    kExclude,
    kInclude,
    kCount,
    kTransition,
    kJoined,
    kList,
    kNotationOption,
    kLadder,
    kCausal,
    kSync,
    kMultiplex,
    kSqueeze,
    kNoClusters,
    kTrueMultiplex,
    kNoComposites,
    kBare,
    kHands,
    kJuggler,
};

// The third field is null throughout, so getopt_long returns the fourth: a letter shared with the
// short option, or a value of the enum. --generate and --transition are marked as taking no
// argument because their several words arrive as operands and are counted later. getopt_long also
// accepts an unambiguous beginning, so a new name can make a shortening ambiguous that worked
// before. The all-zero row ends the table.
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
    {"generate", no_argument, nullptr, kGenerate},
    {"ground", no_argument, nullptr, kGround},
    {"excited", no_argument, nullptr, kExcited},
    {"prime", no_argument, nullptr, kPrime},
    {"exclude", required_argument, nullptr, kExclude},
    {"include", required_argument, nullptr, kInclude},
    {"count", no_argument, nullptr, kCount},
    {"transition", no_argument, nullptr, kTransition},
    {"joined", no_argument, nullptr, kJoined},
    {"list", no_argument, nullptr, kList},
    {"notation", required_argument, nullptr, kNotationOption},
    {"ladder", no_argument, nullptr, kLadder},
    {"causal", no_argument, nullptr, kCausal},
    {"sync", no_argument, nullptr, kSync},
    {"multiplex", required_argument, nullptr, kMultiplex},
    {"squeeze", no_argument, nullptr, kSqueeze},
    {"no-clusters", no_argument, nullptr, kNoClusters},
    {"true-multiplex", no_argument, nullptr, kTrueMultiplex},
    {"no-composites", no_argument, nullptr, kNoComposites},
    {"bare", no_argument, nullptr, kBare},
    {"hands", no_argument, nullptr, kHands},
    {"juggler", no_argument, nullptr, kJuggler},
    {nullptr, 0, nullptr, 0},
};

// "-" first: each PATTERN comes back in its turn (as option 1), so options
// may follow it also where POSIXLY_CORRECT would end the options at the first
// word that is none; ":" then: a missing value is told apart.
constexpr const char* kShortOptions = "-:b:l:scwtfnhV";

// A word such as "-3": getopt would take it for options, but under
// --generate it stands where a number does, and gets that number's message.
bool NegativeNumber(const char* word) {
    // A lone "-" holds no digits and stays an ordinary word.
    if (word[0] != '-' || word[1] == '\0') return false;
    // One character that is no digit is enough to refuse: "-12" passes, while "-3x" and "--3" stay
    // with getopt as options.
    for (const char* digit = word + 1; *digit; ++digit)
        if (*digit < '0' || *digit > '9') return false;
    return true;
}

// The option as the user wrote it, for the message.
std::string Written(int argc, char* const* argv, int index) {
    // The index is a position as getopt leaves it, one past the word it has finished, hence the
    // step back. The lookup uses the caller's argv, so the word appears as it was typed.
    if (index > 0 && index <= argc && argv[index - 1]) return argv[index - 1];
    return "?";
}

// The pattern tools: one command at a time, each with its own words and
// options.
bool ParseToolOptions(KivoOptions& options, const std::vector<std::string>& operands, std::string& error) {
    // Each bool counts as 0 or 1, so the sums tell how many commands were given at once. The two
    // diagrams are counted apart because they have their own message.
    const int diagrams = int{options.ladder} + int{options.causal};
    const int commands = int{options.check} + int{options.generate} + int{options.transition} + int{options.list};
    // A sole diagram gives 1 and passes; --ladder with --causal, or --ladder with --check, gives 2
    // and is refused.
    if (diagrams > 0 && diagrams + commands > 1) {
        error = "--ladder and --causal go one at a time and without another command";
        return false;
    }
    if (commands > 1) {
        error = "--check, --generate, --transition and --list go one at a time";
        return false;
    }
    // Checked before the early return for no command, so that "kivo 531 --prime" is refused
    // instead of playing 531 with the filter ignored.
    if (options.filters.any() && !options.generate) {
        error = "--ground, --excited, --prime, --exclude, --include and --count filter --generate";
        return false;
    }
    if (options.filters.anyOfTheKinds() && !options.generate) {
        error = "--sync, --multiplex, --squeeze, --no-clusters, --true-multiplex, --no-composites and --bare go with "
                "--generate";
        return false;
    }
    // Also ahead of the early return, for the same reason: without --transition the flag would
    // have no effect and the user would not learn why.
    if (options.joined && !options.transition) {
        error = "--joined goes with --transition";
        return false;
    }
    // Playing, the diagrams and --check take a PATTERN rather than a fixed list of words, so
    // ParseKivoOptions checks their operands itself.
    if (commands == 0 || options.check) return true;
    // Exactly one of --generate, --transition and --list is set from here on, so the last 0 stands
    // for --list.
    const std::size_t wanted = options.generate ? 3 : options.transition ? 2 : 0;
    if (operands.size() != wanted) {
        // --transition has two messages: "--transition 3" lacks a word, while "--transition 3 51
        // 441" names the 3 it was given.
        error = options.generate ? "--generate needs BALLS MAXTHROW PERIOD"
                : options.transition ? (operands.size() < 2 ? "--transition needs FROM and TO"
                                                            : "--transition takes two patterns, FROM and TO, not " +
                                                                  std::to_string(operands.size()))
                                     : "--list takes no PATTERN";
        return false;
    }
    // Sound is on by default, so its being off shows that --no-sound was given. Testing
    // figure.hands covers --juggler too, which sets both flags. The notation is left out of the
    // test because the tools read patterns in it.
    if (options.display != DisplayChoice::Automatic || options.fullScreen || !options.sound || options.balls ||
        options.left || options.start || options.figure.hands) {
        error = "the animation's options do not go with --generate, --transition or --list";
        return false;
    }
    // Filled after the last check, so the words are set only for a command that was accepted, and
    // their number then fits it: three, two or none.
    options.words = operands;
    return true;
}

}  // namespace

// Scans first and judges combinations afterwards. On false, `options` may already hold part of the
// command line and should not be acted on; `error` then has the reason.
bool ParseKivoOptions(int argc, char* const* argv, KivoOptions& options, std::string& error) {
    // Starts from the defaults, so nothing from an earlier call survives, such as entries in the
    // lists that --include and --exclude append to.
    options = KivoOptions{};
    optind = 0;  // a fresh scan (GNU getopt), also when called again
    opterr = 0;  // the messages are ours
    std::vector<std::string> operands;
    // getopt is shown each negative number without its "-", so that it reads
    // it as a word (or as an option's value); what it hands back is the word
    // as written, and after the scan a negative number that is no operand of
    // --generate is the unknown option it always was
    std::vector<char*> words(argv, argv + argc);
    // getopt expects the array to end in a null pointer as main's argv does, and the copy above
    // stops short of it.
    words.push_back(nullptr);
    // The shortened word points one character into the caller's own string, so nothing is copied
    // or changed: for "-3" getopt sees "3". The program name at index 0 is left alone.
    for (int index = 1; index < argc; ++index)
        if (NegativeNumber(argv[index])) words[static_cast<std::size_t>(index)] = argv[index] + 1;
    // Compares addresses, not text, so a typed "3" and the "3" inside "-3" are told apart. A value
    // that is part of a longer word, as in "--balls=-3", starts at no entry of `words` and comes
    // back unchanged. The shared index works because the leading "-" in kShortOptions keeps getopt
    // from reordering the array.
    const auto asWritten = [&](char* word) -> const char* {
        for (int index = 1; index < argc; ++index)
            if (word == words[static_cast<std::size_t>(index)]) return argv[index];
        return word;
    };
    const char* firstNegative = nullptr;
    for (;;) {
        // Kept for the error branch, which needs to know whether getopt has moved on from the word
        // it refuses.
        const int previous = optind;
        const int opt = getopt_long(argc, words.data(), kShortOptions, kLongOptions, nullptr);
        if (opt == -1) break;
        // From here on the branches see the value with its minus sign, so "-b -3" stores "-3". The
        // cast only fits optarg's type; no branch writes through the pointer.
        if (optarg) optarg = const_cast<char*>(asWritten(optarg));
        switch (opt) {
            case 1:
                // The verdict has to wait for the end of the scan, because --generate may still
                // follow, as in "kivo 3 -5 2 --generate". A negative value of an option such as
                // --balls does not pass here and is not held against the command line.
                if (!firstNegative && NegativeNumber(optarg)) firstNegative = optarg;
                operands.emplace_back(optarg);
                break;
            // An option with a single value keeps the last one given: "-b 3 -b 5" leaves 5.
            case 'b': options.balls = optarg; break;
            case 'l': options.left = optarg; break;
            case 's': options.start = true; break;
            case 'c': options.check = true; break;
            // --window and --terminal write the same field, so the later of the two wins.
            case 'w': options.display = DisplayChoice::Window; break;
            case 't': options.display = DisplayChoice::Terminal; break;
            case 'f': options.fullScreen = true; break;
            case 'n': options.sound = false; break;
            case 'h': options.help = true; break;
            case 'V': options.version = true; break;
            case kGenerate: options.generate = true; break;
            case kGround: options.filters.ground = true; break;
            case kExcited: options.filters.excited = true; break;
            case kPrime: options.filters.prime = true; break;
            // Appends instead of replacing, since each --exclude and --include has to hold.
            case kExclude: options.filters.exclude.emplace_back(optarg); break;
            case kInclude: options.filters.include.emplace_back(optarg); break;
            case kSync: options.filters.sync = true; break;
            case kMultiplex: options.filters.multiplex = optarg; break;
            case kSqueeze: options.filters.squeeze = true; break;
            case kNoClusters: options.filters.noClusters = true; break;
            case kTrueMultiplex: options.filters.trueMultiplex = true; break;
            case kNoComposites: options.filters.noComposites = true; break;
            case kBare: options.filters.bare = true; break;
            case kCount: options.filters.count = true; break;
            case kTransition: options.transition = true; break;
            case kJoined: options.joined = true; break;
            case kList: options.list = true; break;
            case kLadder: options.ladder = true; break;
            case kCausal: options.causal = true; break;
            case kHands: options.figure.hands = true; break;
            case kJuggler:
                // the juggler brings the hands it moves
                options.figure.hands = true;
                options.figure.juggler = true;
                break;
            case kNotationOption: {
                // The value is judged during the scan, so a bad one is refused even when --help
                // follows it.
                const std::optional<Notation> notation = ParseNotation(optarg);
                if (!notation) {
                    error = "--notation: '" + std::string(optarg) + "' is neither standard nor kivo";
                    return false;
                }
                options.notation = *notation;
                break;
            }
            // getopt returns ':' for a missing value because a colon follows the "-" in
            // kShortOptions. That happens at the last word, which optind has then passed.
            case ':': {
                const std::string written = Written(argc, argv, optind);
                // rfind with position 0 tests only for a beginning. A long option is quoted as
                // typed, because its optopt may be an enum value that is no character; in a
                // cluster such as "-nb" optopt names the letter concerned, giving '-b'.
                error = "option '" + (written.rfind("--", 0) == 0 ? written : "-" + std::string(1, static_cast<char>(optopt))) +
                        "' needs a value";
                return false;
            }
            default: {
                // In "kivo -s -xn" getopt refuses x while n is still to be read, so optind stays
                // at 2; previous + 1 then makes Written pick word 2, "-xn". When the word is
                // finished optind has moved past it and serves directly.
                const std::string written = Written(argc, argv, optind > previous ? optind : previous + 1);
                // A cluster of short options can hold good letters beside the bad one, so optopt
                // names the letter and not the whole word.
                if (written.rfind("--", 0) != 0) {
                    error = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
                } else if (optopt != 0) {
                    // getopt sets optopt to the option's value when a known long option gets an
                    // argument it does not take: "--start=5" is reported as '--start'.
                    error = "option '" + written.substr(0, written.find('=')) + "' takes no value";
                } else {
                    // With optopt at 0 the long name matched nothing, or was a beginning shared by
                    // several, such as "--no-c" for --no-clusters and --no-composites.
                    error = "unknown option '" + written + "'";
                }
                return false;
            }
        }
    }
    // the words after "--"
    for (int index = optind; index < argc; ++index) operands.emplace_back(argv[index]);
    // Help and version win over clashing combinations and surplus words, but an error found during
    // the scan has already returned false.
    if (options.help || options.version) return true;
    // Names the first digit alone, as getopt would for a cluster: "-35" gives '-3'. A negative
    // number after "--" was not recorded and stays a plain operand.
    if (firstNegative && !options.generate) {
        error = "unknown option '-" + std::string(1, firstNegative[1]) + "'";
        return false;
    }
    if (!ParseToolOptions(options, operands, error)) return false;
    // These commands have their operands in options.words, so `pattern` stays unset for them.
    // --check goes on, as it takes a PATTERN like the animation.
    if (options.generate || options.transition || options.list) return true;
    if (!operands.empty()) options.pattern = operands.front();
    // The message quotes the second word, the first one too many. An unquoted pattern with spaces,
    // such as 3 51, ends up here.
    if (operands.size() > 1) {
        error = "one PATTERN at most, not also '" + operands[1] + "'";
        return false;
    }
    // Placed after the tools' return, so it concerns patterns that are checked, drawn or played.
    if (options.notation != Notation::Own && (options.balls || options.left)) {
        error = "--balls and --left answer dialogs that the jugglers' notation does not ask";
        return false;
    }
    // Returns before the length test below, so a pattern longer than the prompt's line can still
    // be checked.
    if (options.check) {
        if (!options.pattern) {
            error = "--check needs a PATTERN";
            return false;
        }
        return true;
    }
    // a pattern is played as given or not at all, never cut to the prompt's line
    if (options.pattern && Utf8Characters(*options.pattern) > kLongestLine) {
        // Exactly kLongestLine characters are accepted. The diagrams come after this test and so
        // have the same limit as the animation.
        error = "PATTERN has " + std::to_string(Utf8Characters(*options.pattern)) + " characters, more than the " +
                std::to_string(kLongestLine) + " the prompt takes";
        return false;
    }
    // At most one of the two is set here, since ParseToolOptions has refused both together; that
    // lets the message choose by --ladder alone.
    if (options.ladder || options.causal) {
        if (!options.pattern) {
            error = std::string(options.ladder ? "--ladder" : "--causal") + " needs a PATTERN";
            return false;
        }
        // --balls and --left are not in this test: the diagram shows PATTERN as it is animated,
        // and they answer its dialogs.
        if (options.display != DisplayChoice::Automatic || options.fullScreen || !options.sound || options.start) {
            error = "the animation's options do not go with --ladder or --causal";
            return false;
        }
        return true;
    }
    // Without a PATTERN there is nothing for these to answer or start. The display and sound
    // options are accepted alone, for an interactive run from the prompt.
    if (!options.pattern && (options.balls || options.left || options.start)) {
        error = "--balls, --left and --start answer the dialogs of a PATTERN given with them";
        return false;
    }
    return true;
}

// Asks SDL at run time, so the number is that of the library actually loaded, which can differ
// from the headers used for the build. SDL need not be initialised for this call.
std::string KivoVersionText() {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    std::string text = "kivo 1.0\n";
    // The version fields are single bytes; to_string promotes them to int, so they come out as
    // numbers and not as characters.
    text += "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
            std::to_string(linked.patch) + "\n";
#if defined(KIVO_GIFLIB_VERSION) && defined(KIVO_LIBPNG_VERSION)
    // Joined by the compiler to the text around them, so both macros must expand to string
    // literals. The line is left out unless the build defines both.
    text += "giflib " KIVO_GIFLIB_VERSION " and libpng " KIVO_LIBPNG_VERSION " (in kivo-export)\n";
#endif
    return text;
}

}  // namespace kivo
