/*
 * Answers a request for a list of patterns, from the command's words to the written lines.
 * ReadGeneratorRequest checks the words and filters against the notation and fills a
 * GeneratorRequest, or gives one error line; RunGenerate then builds a PatternGenerator from its
 * query, refuses a search that is too large, and has WriteListing run it for each period. The
 * generator hands over patterns one at a time, and WriteListing gathers them into growing pieces
 * for a write callback whose false stops the listing. NamedPatternList stands apart and formats a
 * fixed table.
 */
#include "apps/kivo/generate_command.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "hosts/posix/answer_output.hpp"
#include "pattern/named_patterns.hpp"
#include "platform/platform.hpp"

namespace kivo {

namespace {

// Sizes in bytes at which gathered lines are written out. The first lines appear early even when
// the search is slow, and the size then doubles, eight times from 256 to 65536, so that a long
// listing takes few writes.
constexpr std::size_t kFirstPiece = 256;
constexpr std::size_t kLargestPiece = 64 * 1024;
constexpr int kMostMultiplex = 9;

// A whole number written with digits only; beyond `cap`, `cap` + 1 (a
// count of balls that large finds nothing, however it is written).
std::optional<int> WholeNumber(const std::string& word, int cap) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    long value = 0;
    for (const char digit : word) {
        value = value * 10 + (digit - '0');
        // Leaving as soon as the cap is passed keeps the value small, so a word of any length
        // cannot overflow it. With a cap of 9, "12" goes 1, 12 and returns 10, which callers
        // recognise as too large; "007" is plainly 7.
        if (value > cap) return cap + 1;
    }
    return static_cast<int>(value);
}

// A throw's weight from its character: a digit, or in the jugglers'
// notation a letter (either case) but x, which marks a crossing throw.
std::optional<int> WeightOf(char ch, Notation notation) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    switch (notation) {
        case Notation::Own: return std::nullopt;
        case Notation::Standard: {
            // The cast matters because tolower is undefined for negative values, which a plain
            // char above 127 may have.
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Leaving x out does not move the letters after it: b is 11, w is 32, y is 34 and z is
            // 35.
            if (lower >= 'a' && lower <= 'z' && lower != 'x') return lower - 'a' + 10;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A run of throws as the listing writes them: digits; in the jugglers'
// notation also letters, x, brackets and commas (lower case, as listed).
std::optional<std::string> RunOfThrows(const std::string& word, Notation notation) {
    if (word.empty()) return std::nullopt;
    std::string run;
    for (const char ch : word) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const bool digit = ch >= '0' && ch <= '9';
        bool fits = digit;
        switch (notation) {
            case Notation::Own: break;
            case Notation::Standard:
                fits = digit || (lower >= 'a' && lower <= 'z') || std::strchr("()[],", ch) != nullptr;
                break;
        }
        // strchr also finds the string's closing zero, so a zero character would pass the test
        // above and has to be refused by itself.
        if (!fits || ch == '\0') return std::nullopt;
        run += lower;
    }
    return run;
}

bool ReadPeriods(const std::string& word, const GeneratorFilters& filters, GeneratorRequest& request,
                 std::string& error) {
    const int longest = static_cast<int>(kLongestLine);
    const std::size_t dash = word.find('-');
    // A dash in first place makes no range, so "-4" is read as a single number and refused with
    // that message. "3-" and "1-2-3" are ranges whose second part is no whole number, and are
    // refused as such.
    const bool range = dash != std::string::npos && dash > 0;
    std::optional<int> first, last;
    if (range) {
        first = WholeNumber(word.substr(0, dash), longest);
        last = WholeNumber(word.substr(dash + 1), longest);
    } else {
        first = last = WholeNumber(word, longest);
    }
    // The two presence tests must come first, since the rest reads the values. Numbers beyond the
    // line's length arrive as one more than it and fail here too.
    if (!first || !last || *first < 1 || *last < 1 || *first > longest || *last > longest || *first > *last) {
        error = range ? "--generate: PERIOD is a number from 1 to 126 or a range of them such as 1-4, not '" +
                            word + "'"
                      : "--generate: PERIOD is a number from 1 to 126 (the prompt's line), not '" + word + "'";
        return false;
    }
    if (filters.sync) {
        // a pair is two beats: only even periods have whole pairs
        if (*first % 2 != 0) ++*first;
        if (*last % 2 != 0) --*last;
        if (*first > *last) {
            error = "--generate --sync: PERIOD counts beats, two a pair: an even number, not '" + word + "'";
            return false;
        }
    }
    request.firstPeriod = *first;
    request.lastPeriod = *last;
    return true;
}

}  // namespace

// Resets the request before reading, so nothing of an earlier one remains; after false, `error`
// holds the reason and the request may be half filled. `words` needs at least three entries,
// BALLS, MAXTHROW and PERIOD, or at() throws.
bool ReadGeneratorRequest(const std::vector<std::string>& words, const GeneratorFilters& filters, Notation notation,
                          GeneratorRequest& request, std::string& error) {
    request = GeneratorRequest{};
    GeneratorQuery& query = request.query;
    bool standard = false;
    switch (notation) {
        case Notation::Own: standard = false; break;
        case Notation::Standard: standard = true; break;
    }
    if (!standard && (filters.sync || filters.multiplex || filters.squeeze || filters.noClusters ||
                      filters.trueMultiplex)) {
        error = "--generate: --sync, --multiplex, --squeeze, --no-clusters and --true-multiplex list patterns of "
                "the jugglers' notation: give --notation standard";
        return false;
    }
    const int highestThrow = standard ? kHighestLetterThrow : kHighestDigitThrow;
    const std::optional<int> balls = WholeNumber(words.at(0), 1000);
    // in the jugglers' notation MAXTHROW may also be written as a throw is (b for 11)
    std::optional<int> highest = WholeNumber(words.at(1), highestThrow);
    // The letter form is tried when the word is no number: "b" gives 11, while "x" gives nothing
    // and is refused below. A number that is too high, such as 40, comes back as 36 and is refused
    // there as well.
    if (!highest && standard && words[1].size() == 1) highest = WeightOf(words[1][0], notation);
    if (!balls) {
        error = "--generate: BALLS is a whole number, not '" + words[0] + "'";
        return false;
    }
    if (!highest || *highest > highestThrow) {
        error = standard ? "--generate: MAXTHROW is a number from 0 to 35 or a throw 0-9, a-z but x, not '" +
                               words[1] + "'"
                         : "--generate: MAXTHROW is a number from 0 to 9 (the throws a digit writes), not '" +
                               words[1] + "'";
        return false;
    }
    if (!ReadPeriods(words.at(2), filters, request, error)) return false;
    if (filters.ground && filters.excited) {
        error = "--generate: --ground and --excited exclude each other";
        return false;
    }
    query.balls = *balls;
    query.highestThrow = *highest;
    query.timing = filters.sync ? Timing::Pairs : Timing::OneHandAfterTheOther;
    if (filters.multiplex) {
        const std::optional<int> most = WholeNumber(*filters.multiplex, kMostMultiplex);
        if (!most || *most < 1 || *most > kMostMultiplex) {
            error = "--multiplex: N is a number from 1 to 9 (the balls one hand throws at once), not '" +
                    *filters.multiplex + "'";
            return false;
        }
        query.multiplex = *most;
    }
    // Runs after --multiplex has been read, so that an explicit --multiplex 1 is refused with
    // these filters too.
    if ((filters.squeeze || filters.noClusters || filters.trueMultiplex) && query.multiplex < 2) {
        error = "--squeeze, --no-clusters and --true-multiplex filter multiplexes: give --multiplex 2 or more";
        return false;
    }
    query.squeezeCatches = filters.squeeze;
    query.clusteredThrows = !filters.noClusters;
    query.trueMultiplexOnly = filters.trueMultiplex;
    query.ground = filters.ground ? GroundFilter::Ground : filters.excited ? GroundFilter::Excited : GroundFilter::Any;
    query.primeOnly = filters.prime;
    query.composites = !filters.noComposites;
    for (const std::string& exclude : filters.exclude) {
        bool fits = !exclude.empty();
        // Each character is a weight of its own, so "13" leaves out the throws 1 and 3, not a 13.
        // An empty word is refused.
        for (const char ch : exclude) {
            const std::optional<int> weight = WeightOf(ch, notation);
            fits = fits && weight.has_value();
            if (weight) query.excludedWeights.push_back(*weight);
        }
        if (!fits) {
            error = standard ? "--exclude takes the weights of the throws to leave out (0-9, a-z but x), not '" +
                                   exclude + "'"
                             : "--exclude takes the digits of the throws to leave out, not '" + exclude + "'";
            return false;
        }
    }
    for (const std::string& include : filters.include) {
        const std::optional<std::string> run = RunOfThrows(include, notation);
        if (!run) {
            error = standard ? "--include takes throws as the listing writes them (0-9, a-z, x, [ ], ( ) and ,), "
                               "not '" + include + "'"
                             : "--include takes throws written as digits, not '" + include + "'";
            return false;
        }
        query.included.push_back(*run);
    }
    request.countOnly = filters.count;
    request.waysInAndOut = standard && !filters.bare;
    // The request keeps what the user may see, the query what the generator must work out. A count
    // prints no ways, and patterns that start from the ground state need none, so in both cases
    // that search is spared.
    query.waysInAndOut = request.waysInAndOut && !request.countOnly && query.ground != GroundFilter::Ground;
    return true;
}

std::uint64_t WriteListing(PatternGenerator& generator, const GeneratorRequest& request,
                           const std::function<bool(std::string_view)>& write) {
    // Pairs take two beats, so the loops go by twos. They start at firstPeriod as it is, which
    // ReadPeriods has made even for --sync.
    const int step = request.query.timing == Timing::Pairs ? 2 : 1;
    if (request.countOnly) {
        std::uint64_t count = 0;
        for (int period = request.firstPeriod; period <= request.lastPeriod; period += step)
            count += generator.Generate(period, [](const GeneratedPattern&) { return true; });
        write(std::to_string(count) + "\n");
        return count;
    }
    // the ways in line up right of a column as wide as the widest
    const std::size_t column = request.query.waysInAndOut ? generator.WidestWayIn() : 0;
    std::string piece;
    std::size_t full = kFirstPiece;
    // A piece is written after the line that fills it, so it can run past the largest size by that
    // line; the reserve leaves room for this.
    piece.reserve(kLargestPiece + 4 * kLongestLine + 1);
    bool open = true;
    std::uint64_t count = 0;
    const PatternTaker take = [&](const GeneratedPattern& pattern) {
        const bool ways = column > 0 && pattern.excited && !(pattern.wayIn.empty() && pattern.wayOut.empty());
        if (column > 0) {
            // Pads on the left: in a column of 6, a way in of 2 characters gets 4 blanks and a
            // pattern without ways gets 6, so the patterns start at the same place. The min keeps
            // the unsigned subtraction from wrapping around.
            piece.append(column - std::min(column, ways ? pattern.wayIn.size() : 0), ' ');
            if (ways) piece += pattern.wayIn;
            piece += "  ";
        }
        for (const std::string_view written : pattern.written) {
            if (written.size() == 1) piece.push_back(written.front());
            else piece += written;
        }
        if (ways) {
            piece += "  ";
            piece += pattern.wayOut;
        }
        piece += '\n';
        if (piece.size() < full) return true;
        // A failed write is remembered in `open` as well as returned: the return value stops this
        // period, `open` stops the periods after it and the last write below.
        open = write(piece);
        piece.clear();
        full = std::min(full * 2, kLargestPiece);
        return open;
    };
    for (int period = request.firstPeriod; period <= request.lastPeriod && open; period += step)
        count += generator.Generate(period, take);
    // Writes the lines that did not fill a piece, which for a short listing is all of them.
    if (open && !piece.empty()) write(piece);
    return count;
}

std::uint64_t WriteListing(const GeneratorRequest& request, const std::function<bool(std::string_view)>& write) {
    PatternGenerator generator(request.query);
    return WriteListing(generator, request, write);
}

int RunGenerate(const std::vector<std::string>& words, const GeneratorFilters& filters, Notation notation,
                std::FILE* out, std::FILE* err) {
    GeneratorRequest request;
    std::string error;
    if (!ReadGeneratorRequest(words, filters, notation, request, error)) {
        PrintAll(err, "kivo: " + error + "\n");
        return kGenerateRefused;
    }
    PatternGenerator generator(request.query);
    // Asked before anything is listed, so a refused request leaves the output empty.
    if (generator.TooManyStates()) {
        PrintAll(err, "kivo: --generate: " + words[0] + " balls with throws to " + words[1] +
                          " make too many states to walk (more than " +
                          std::to_string(PatternGenerator::kMostStates) + ", or more than " +
                          std::to_string(PatternGenerator::kMostSteps) +
                          " throws from them): ask for fewer balls, a lower MAXTHROW or a lower --multiplex\n");
        return kGenerateRefused;
    }
    int failure = 0;
    WriteListing(generator, request, [&](std::string_view piece) {
        // Cleared first because a failure need not set errno; a cause still 0 afterwards is
        // reported as "write error" instead of some older error.
        errno = 0;
        if (PrintAll(out, piece)) return true;
        // Copied at once, since printing the message may itself change errno.
        const int cause = errno;
        // EPIPE means that the reader has closed the pipe, as head does once it has enough lines.
        // The listing then ends without a message and the exit code stays 0; other causes are
        // reported and give 1.
        if (cause != EPIPE) {
            PrintAll(err, std::string("kivo: standard output: ") + (cause ? std::strerror(cause) : "write error") +
                              "\n");
            failure = 1;
        }
        return false;
    });
    return failure;
}

std::string NamedPatternList() {
    // the own language's patterns in a column; the jugglers' notation's
    // (passing, two jugglers) each with two blanks and how to give it
    const auto own = [](const NamedPattern& named) {
        switch (named.notation) {
            case Notation::Own: return true;
            case Notation::Standard: return false;
        }
        return true;
    };
    // The width comes from the own language's patterns alone, so the longer passing patterns do
    // not push the column out.
    std::size_t width = 0;
    for (const NamedPattern& named : kNamedPatterns)
        if (own(named)) width = std::max(width, named.pattern.size());
    std::string list;
    for (const NamedPattern& named : kNamedPatterns) {
        list += named.pattern;
        // The subtraction is made just for patterns that were measured above, so it cannot go
        // below 2: with a width of 5, a pattern of 3 characters gets 4 blanks.
        list.append(own(named) ? width + 2 - named.pattern.size() : 2, ' ');
        list += named.name;
        list += ": ";
        list += named.description;
        if (!own(named)) list += " (--notation standard)";
        list += '\n';
    }
    return list;
}

}  // namespace kivo
