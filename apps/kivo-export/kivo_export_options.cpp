/*
 * Turns the command line of kivo-export into an ExportOptions, or into one line of text that says
 * why it was refused. ParseOptions walks the words with getopt_long and stores the values as they
 * come, using the small parsers above it for numbers, times and keys. Rules that tie several
 * options together are tested after the last word, so the options may come in any order. The first
 * error ends the parse, and what was stored before it stays in the struct. A request for help or
 * the version also ends it early, before those later tests.
 */
#include "apps/kivo-export/kivo_export_options.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <getopt.h>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/line_reader.hpp"
#include "platform/utf8.hpp"

namespace kivo::exporter {

// The extern declaration in the header gives this const its external linkage, so that header must
// stay included here. The ranges and defaults in the text are written by hand: a new limit for
// --scale in ParseOptions, or a new default in ExportOptions, has to be repeated here.
const std::string_view kUsage =
    "Usage: kivo-export PATTERN [options]\n"
    "Records the animation of a juggling pattern as KIVO shows it.\n"
    "\n"
    "Outputs (at least one):\n"
    "  -o, --output FILE.gif  animated GIF at the real speed, looping\n"
    "      --png-dir DIR      every shown picture as DIR/frame-NNNNNN.png (320x200)\n"
    "      --trace FILE       one CSV row a frame, and a row tone,FRAME,HZ per tone;\n"
    "                         with two jugglers also throw,FRAME,BALL,JUGGLER,HAND,\n"
    "                         WEIGHT per throw (JUGGLER 1 or 2, HAND 0 left, 1 right)\n"
    "      --ladder FILE.svg  the ladder diagram of the pattern as it plays: a rail a\n"
    "                         hand, time running down, a line from each throw to the\n"
    "                         ball's next throw (from a run of its own, without keys)\n"
    "      --causal FILE.svg  the causal diagram: an arrow from each throw to the throw\n"
    "                         the catching hand makes before it, to have room for it\n"
    "The dialogs (without them, the proposals, as if Enter had been pressed):\n"
    "      --balls N          number of balls, 0 to 20\n"
    "      --left N           balls in the left hand, 0 to the number of balls\n"
    "Notation:\n"
    "      --notation standard  PATTERN in the jugglers' notation: throws 0-9 and a-z,\n"
    "                         pairs (4,2x)*, multiplexes [32]; it fixes the balls, so\n"
    "                         --balls and --left do not go with it\n"
    "Hands:\n"
    "      --hands            draw the two hands, following the balls; the trace gains\n"
    "                         their places; J hides and shows them while it runs\n"
    "      --juggler          draw the juggler behind the balls too (brings --hands)\n"
    "Length (animation time, at 70 shown pictures a second at the start speed):\n"
    "      --frames N         run N frames\n"
    "      --seconds S        run until the animation clock reaches S seconds (default 10)\n"
    "Keys:\n"
    "      --keys LIST        keys read in given frames, e.g. 120:W,121:W,300:P,400:3;\n"
    "                         a key is a character or SPACE, ESC, ENTER, UP, DOWN, LEFT,\n"
    "                         RIGHT, HOME, END, PGUP, PGDN, INS, DEL, F1 to F10\n"
    "      --start-key K      the key that starts the display (default ENTER)\n"
    "Other:\n"
    "      --scale K          GIF enlargement, 1 to 4 (default 2)\n"
    "      --aspect A         GIF shape: 1:1 square pixels, 320x200 enlarged (default),\n"
    "                         or 4:3, the window's shape (rows repeated evenly)\n"
    "      --font FILE        glyph font (default: font.dat here, then the build\n"
    "                         tree's or the installed one)\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version and those of the picture libraries\n"
    "FILE may be - for standard output (not a terminal for the GIF).\n";

namespace {

// The message for --frames spells this number out. It also stays far below 4294967295, the most
// that the 32-bit frame count in recording.cpp can hold.
constexpr std::uint64_t kMostFrames = 100000000;  // about 16 days at 70 pictures a second
// One week, 86400 * 7 = 604800, which the message for --seconds spells out.
constexpr double kMostSeconds = 86400 * 7;
// Compared with a count of characters, not of bytes, so a pattern with characters outside ASCII
// may be longer than this in bytes.
constexpr std::size_t kLongestPattern = kLongestLine;  // what the pattern prompt takes

// A key given by name. With scan set, code is a scan code and KeyCodes puts a 0 before it;
// otherwise code stands alone. The name has to be in capitals, because SameName raises only its
// first argument.
struct NamedKey {
    std::string_view name;
    std::uint8_t code;
    bool scan;
};

// The size must match the number of rows. With a size too large, the rows left over would have an
// empty name, which an empty key such as the one in "120:" would match. F2 to F10 are reckoned
// from F1, so F10 is F1 + 9.
constexpr std::array<NamedKey, 24> kNamedKeys = {{
    {"SPACE", keycode::Space, false}, {"ESC", keycode::Esc, false}, {"ENTER", keycode::Enter, false},
    {"UP", scan::Up, true},        {"DOWN", scan::Down, true},   {"LEFT", scan::Left, true},
    {"RIGHT", scan::Right, true},  {"HOME", scan::Home, true},   {"END", scan::End, true},
    {"PGUP", scan::PgUp, true},    {"PGDN", scan::PgDn, true},   {"INS", scan::Ins, true},
    {"DEL", scan::Del, true},      {"F1", scan::F1, true},       {"F2", scan::F1 + 1, true},
    {"F3", scan::F1 + 2, true},    {"F4", scan::F1 + 3, true},   {"F5", scan::F1 + 4, true},
    {"F6", scan::F1 + 5, true},    {"F7", scan::F1 + 6, true},   {"F8", scan::F1 + 7, true},
    {"F9", scan::F1 + 8, true},    {"F10", scan::F1 + 9, true},  {"ESCAPE", keycode::Esc, false},
}};

// Compares without regard to case, for ASCII letters only. Only a is raised to capitals, so b must
// be in capitals already: "gif" equals "GIF", but with the two swapped they would differ.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char ca = a[i];
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
        if (ca != b[i]) return false;
    }
    return true;
}

// A whole number from 1 to most, digits only: no sign, no blanks, and 0 is refused. Leading zeros
// pass, so "007" gives 7.
std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t most) {
    // Twelve digits stay below 10^12, so the sum in the loop cannot overflow 64 bits and the range
    // test can wait until the end.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    if (value < 1 || value > most) return std::nullopt;
    return value;
}

// A name with the extension (in any case), or without one (a device, "-").
bool NamesExtension(std::string_view path, std::string_view extension) {
    // Only the last part of the path is looked at, so that a dot in a folder's name is not taken
    // for an extension: "out.d/anim" has none.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at the very start marks a hidden file, not an extension, so ".gif" counts as a name
    // without one and passes. A dot at the end leaves an empty extension, which is refused.
    if (dot == std::string_view::npos || dot == 0) return true;
    return SameName(name.substr(dot + 1), extension);
}

bool NamesAGif(std::string_view path) { return NamesExtension(path, "GIF"); }
bool NamesAnSvg(std::string_view path) { return NamesExtension(path, "SVG"); }

// a word as given, in the quotes that kivo's messages use too
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A time in seconds as a decimal number ("10", "2.5", "1e3"): no blanks, no
// hexadecimal, no names such as "inf".
std::optional<double> ParseSeconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // The character filter still lets through words that are no numbers. For "2.5.1" strtod stops
    // after "2.5" and end points at ".1"; for "e5" it reads nothing and end stays at the start.
    // "1e999" is read to its end but sets errno.
    if (*end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds <= 0 || seconds > kMostSeconds)
        return std::nullopt;
    return seconds;
}

// The options with a long name only are told apart by codes above any character.
enum LongOnly : int {
    kPngDir = 256,
    kTrace,
    kBalls,
    kLeft,
    kFrames,
    kSeconds,
    kKeys,
    kStartKey,
    kScale,
    kFont,
    kAspect,
    kNotation,
    kLadder,
    kCausal,
    kHands,
    kJuggler,
};

// The null flag in each row makes getopt_long return the row's last field. ParseOptions also reads
// the name back through the row's index, to refuse shortened names. The row of zeros ends the
// table for getopt_long and must stay last.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},   {"png-dir", required_argument, nullptr, kPngDir},
    {"trace", required_argument, nullptr, kTrace}, {"balls", required_argument, nullptr, kBalls},
    {"left", required_argument, nullptr, kLeft},   {"frames", required_argument, nullptr, kFrames},
    {"seconds", required_argument, nullptr, kSeconds}, {"keys", required_argument, nullptr, kKeys},
    {"start-key", required_argument, nullptr, kStartKey}, {"scale", required_argument, nullptr, kScale},
    {"font", required_argument, nullptr, kFont},   {"aspect", required_argument, nullptr, kAspect},
    {"notation", required_argument, nullptr, kNotation},
    {"ladder", required_argument, nullptr, kLadder}, {"causal", required_argument, nullptr, kCausal},
    {"hands", no_argument, nullptr, kHands},       {"juggler", no_argument, nullptr, kJuggler},
    {"help", no_argument, nullptr, 'h'},           {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// "-" first: the pattern comes back in its turn (as option 1), so that what
// comes first is read first; ":" then: a missing value is told apart.
constexpr const char* kShortOptions = "-:o:hV";

}  // namespace

// Gives the bytes that a program reads for one press: "W" gives its one character code, "UP" gives
// 0 and then the scan code. A single character is taken as it stands, without a change of case,
// while names match in any case.
std::optional<std::vector<std::uint8_t>> KeyCodes(std::string_view key) {
    if (key.size() == 1) {
        const auto code = static_cast<std::uint8_t>(key[0]);
        // one byte is a character only in ASCII
        if (code >= 128 || !IsLineCharacter(code)) return std::nullopt;
        return std::vector<std::uint8_t>{code};
    }
    // An empty key gets here too, as does a character of several UTF-8 bytes. Neither equals a
    // name in the table, so both end as unknown keys.
    for (const NamedKey& named : kNamedKeys) {
        if (!SameName(key, named.name)) continue;
        if (named.scan) return std::vector<std::uint8_t>{0, named.code};
        return std::vector<std::uint8_t>{named.code};
    }
    return std::nullopt;
}

// Reads the list from left to right, with i at the start of the current entry. Keys are appended
// as they are read, so when a later entry is refused, those before it are already in keys.
bool ParseKeyList(std::string_view list, std::vector<ScriptedKey>& keys, std::string& error) {
    std::size_t i = 0;
    // The test is <= and not <, so that an empty list enters the loop once and is refused as an
    // entry without a colon.
    while (i <= list.size()) {
        const std::size_t colon = list.find(':', i);
        const std::size_t comma = list.find(',', i);
        // A comma before the next colon means that this entry has no colon of its own. In
        // "120,121:W" the colon found belongs to the second entry, and the message names just
        // "120".
        if (colon == std::string_view::npos || (comma != std::string_view::npos && comma < colon)) {
            const std::string_view entry = list.substr(i, comma == std::string_view::npos ? comma : comma - i);
            error = "--keys: " + Quoted(entry) + " is not FRAME:KEY (for example 120:W)";
            return false;
        }
        const std::string_view frameText = list.substr(i, colon - i);
        // The limit is the largest 32-bit number, which makes the cast to the frame field of
        // ScriptedKey below lossless.
        const std::optional<std::uint64_t> frame = ParseCount(frameText, UINT32_MAX);
        if (!frame) {
            error = "--keys: " + Quoted(frameText) + " is not a frame number (frames count from 1)";
            return false;
        }
        // the key runs to the next comma, but a comma right after the colon is the key itself
        std::size_t end = list.find(',', colon + 2);
        if (end == std::string_view::npos) end = list.size();
        if (colon + 1 >= list.size()) end = list.size();
        // In "300:,,301:W" the colon is at 3 and the search for the end starts at 5, past the key
        // itself. It finds the second comma there, so the key is the one character at 4.
        const std::string_view key = list.substr(colon + 1, end - colon - 1);
        const std::optional<std::vector<std::uint8_t>> codes = KeyCodes(key);
        if (!codes) {
            error = "--keys: unknown key " + Quoted(key) + " at frame " + std::string(frameText);
            return false;
        }
        // A key without a character becomes two entries for the same frame, the 0 first and the
        // scan code second. Their order carries the meaning, so it must be kept.
        for (std::uint8_t code : *codes) keys.push_back(ScriptedKey{static_cast<std::uint32_t>(*frame), code});
        if (end == list.size()) return true;
        i = end + 1;
        // For "120:W," the comma is at 5 and i becomes 6, the length of the list. Without this
        // test the next round would complain about an empty entry instead.
        if (i == list.size()) {
            error = "--keys: the list ends with a comma";
            return false;
        }
    }
    return true;
}

// Expects options to hold its defaults on entry, because it sets only what the command line names.
// An option given twice keeps its last value, except --keys, whose lists add up.
bool ParseOptions(int argc, const char* const* argv, ExportOptions& options, std::string& error) {
    bool havePattern = false;
    // Serves both the words met between the options and those after "--". The flag is needed
    // beside the string because an empty word is a pattern too, and a second word after it must
    // still be refused.
    const auto takePattern = [&](std::string_view word) {
        if (havePattern) {
            error = "one pattern only (" + Quoted(options.pattern) + " and " + Quoted(word) + " given)";
            return false;
        }
        options.pattern = std::string(word);
        havePattern = true;
        return true;
    };
    // getopt_long wants pointers to non-const characters. The "-" that begins kShortOptions also
    // keeps it from reordering the words, so indexes into argv stay valid during the scan.
    char* const* words = const_cast<char* const*>(argv);
    optind = 0;  // a fresh scan (GNU getopt), also when called again
    opterr = 0;  // the messages are ours
    for (;;) {
        // the word being read: getopt moves past it only once it is done with it
        const int at = optind == 0 ? 1 : optind;
        // getopt_long sets this for a long option only. It starts at -1 in each round, so that a
        // short option or the pattern is not checked against the name of an earlier long option.
        int longIndex = -1;
        const int opt = getopt_long(argc, words, kShortOptions, kLongOptions, &longIndex);
        // Reached at the end of the words or at "--". In the second case optind is already past
        // it, and the loop after this one takes the rest as pattern words.
        if (opt == -1) break;
        // Uses the index saved before the call: after "-o a.gif" optind has moved on by two words,
        // but the messages need the "-o".
        const std::string_view written = at < argc ? std::string_view(argv[at]) : std::string_view();
        // a long option by its whole name only, never a beginning of it: a
        // script that shortened one would break once another shares its beginning
        if (longIndex >= 0 && written.substr(2, written.find('=') - 2) != kLongOptions[longIndex].name) {
            // getopt_long itself accepts a beginning that fits one option only. For "--out=a.gif"
            // the "=" is at 5, the three characters from 2 give "out", and that is not "output".
            error = "unknown option " + Quoted(written);
            return false;
        }
        // the option's name as written, for the messages: -o, --output (or as much of it as was given)
        const std::string name = written.substr(0, 2) == "--" ? std::string(written.substr(0, written.find('=')))
                                                              : "-" + std::string(1, static_cast<char>(optopt ? optopt : opt));
        if (opt == 1) {
            if (!takePattern(optarg)) return false;
            continue;
        }
        // The code for a missing value, as when -o is the last word. The letter is then in optopt
        // and not in opt, which is why name prefers optopt.
        if (opt == ':') {
            error = "the option " + name + " needs a value";
            return false;
        }
        // Also the answer to a value given to an option that takes none, such as "--hands=1".
        if (opt == '?') {
            error = "unknown option " + Quoted(written);
            return false;
        }
        if (opt == 'h' || opt == 'V') {
            // -h and -V stand alone: "-hx" is no cluster of options
            if (written != std::string{'-', static_cast<char>(opt)} && written.substr(0, 2) != "--") {
                error = "unknown option " + Quoted(written);
                return false;
            }
            (opt == 'h' ? options.help : options.version) = true;
            // Leaves at once, without asking for a pattern or an output, so "kivo-export -h"
            // succeeds. The caller has to look at help and version before it uses the other
            // fields.
            return true;
        }
        if (opt == kHands || opt == kJuggler) {
            // the juggler brings the hands it moves
            options.figure.hands = true;
            if (opt == kJuggler) options.figure.juggler = true;
            continue;
        }
        // The options without a value have been dealt with above. Those left all require one, so
        // optarg is not null here, though it may be an empty string, as in "--balls=".
        const std::string v = optarg;
        switch (opt) {
            case 'o':
            case kPngDir:
            case kTrace:
            case kFont:
            case kLadder:
            case kCausal:
                if (v.empty()) {
                    error = "the option " + name + " needs a file name";
                    return false;
                }
                // A name without an extension passes, which lets "-" and "/dev/stdout" through,
                // while "a.png" is refused.
                if (opt == 'o' && !NamesAGif(v)) {
                    error = name + ": " + Quoted(v) + " is not a .gif file (the other outputs are --png-dir and --trace)";
                    return false;
                }
                if ((opt == kLadder || opt == kCausal) && !NamesAnSvg(v)) {
                    error = name + ": " + Quoted(v) + " is not a .svg file";
                    return false;
                }
                if (opt == kPngDir) options.pngDir = v;
                else if (opt == kLadder) options.ladderPath = v;
                else if (opt == kCausal) options.causalPath = v;
                else if (opt == kTrace) options.tracePath = v;
                else if (opt == kFont) options.fontPath = v;
                else options.gifPath = v;
                break;
            // Kept as text and not checked here: it is the answer to a dialog, and
            // PrepareRecording hands it over as if it had been typed. The same holds for --left.
            case kBalls: options.balls = v; break;
            case kLeft: options.left = v; break;
            case kFrames:
                options.frames = ParseCount(v, kMostFrames);
                if (!options.frames) {
                    error = "--frames: " + Quoted(v) + " is not a number of frames from 1 to 100000000";
                    return false;
                }
                break;
            case kSeconds:
                options.seconds = ParseSeconds(v);
                if (!options.seconds) {
                    error = "--seconds: " + Quoted(v) + " is not a time in seconds above 0 and up to 604800";
                    return false;
                }
                break;
            case kKeys:
                if (!ParseKeyList(v, options.keys, error)) return false;
                break;
            case kStartKey: {
                const std::optional<std::vector<std::uint8_t>> codes = KeyCodes(v);
                if (!codes) {
                    error = "--start-key: unknown key " + Quoted(v);
                    return false;
                }
                // Replaces the default Enter. It may be two bytes, 0 and a scan code, for a key
                // without a character.
                options.startKey = *codes;
                break;
            }
            case kScale: {
                const std::optional<std::uint64_t> scale = ParseCount(v, 4);
                if (!scale) {
                    error = "--scale: " + Quoted(v) + " is not a whole number from 1 to 4";
                    return false;
                }
                options.scale = static_cast<int>(*scale);
                break;
            }
            case kAspect:
                if (v != "1:1" && v != "4:3") {
                    error = "--aspect: " + Quoted(v) + " is neither 1:1 nor 4:3";
                    return false;
                }
                options.windowAspect = v == "4:3";
                break;
            case kNotation: {
                const std::optional<Notation> notation = ParseNotation(v);
                if (!notation) {
                    error = "--notation: " + Quoted(v) + " is neither standard nor kivo";
                    return false;
                }
                options.notation = *notation;
                break;
            }
        }
    }
    // the words after "--"
    for (int i = optind; i < argc; ++i)
        if (!takePattern(argv[i])) return false;
    // From here on the tests look at the whole command line, so they can run only when all the
    // words have been read.
    if (!havePattern) {
        error = "no pattern given";
        return false;
    }
    // Tests whether the options were given, not what they hold, so an empty "--balls=" is refused
    // as well.
    if (options.notation != Notation::Own && (options.balls || options.left)) {
        error = "--balls and --left answer dialogs that the jugglers' notation does not ask";
        return false;
    }
    // When neither is given both stay empty, and no default length is filled in here.
    if (options.frames && options.seconds) {
        error = "give --frames or --seconds, not both";
        return false;
    }
    // The font does not count, as it is read and not written.
    if (options.gifPath.empty() && options.pngDir.empty() && options.tracePath.empty() && options.ladderPath.empty() &&
        options.causalPath.empty()) {
        error = "nothing to write: give at least one of -o, --png-dir, --trace, --ladder and --causal";
        return false;
    }
    // counted as typed
    if (Utf8Characters(options.pattern) > kLongestPattern) {
        // in the words kivo refuses it with, and the page's link
        error = "PATTERN has " + std::to_string(Utf8Characters(options.pattern)) + " characters, more than the " +
                std::to_string(kLongestPattern) + " the prompt takes";
        return false;
    }
    // The outputs that may be given together. A new output path has to be added here as well as to
    // the test for nothing to write.
    const std::vector<const std::string*> named = {&options.gifPath, &options.tracePath, &options.pngDir,
                                                   &options.ladderPath, &options.causalPath};
    bool shared = false;
    // Compares each pair once, ten pairs for the five paths. Outputs that were not given are empty
    // and equal to each other, so empty paths are left out; testing one of the two is enough,
    // since the other must equal it. Two outputs set to "-" are refused by the same rule.
    for (std::size_t i = 0; i < named.size(); ++i)
        for (std::size_t j = i + 1; j < named.size(); ++j)
            shared = shared || (!named[i]->empty() && *named[i] == *named[j]);
    if (shared) {
        error = "two outputs name the same file; the outputs need files of their own";
        return false;
    }
    return true;
}

}  // namespace kivo::exporter
