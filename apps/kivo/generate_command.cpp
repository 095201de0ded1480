#include "apps/kivo/generate_command.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "hosts/posix/answer_output.hpp"
#include "pattern/named_patterns.hpp"
#include "platform/platform.hpp"

namespace kivo {

namespace {

constexpr std::size_t kFirstPiece = 256;
constexpr std::size_t kLargestPiece = 64 * 1024;

// A whole number written with digits only; beyond `cap`, `cap` + 1 (a
// count of balls that large finds nothing, however it is written).
std::optional<int> WholeNumber(const std::string& word, int cap) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    long value = 0;
    for (const char digit : word) {
        value = value * 10 + (digit - '0');
        if (value > cap) return cap + 1;
    }
    return static_cast<int>(value);
}

std::optional<std::vector<int>> Digits(const std::string& word) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::vector<int> digits;
    for (const char digit : word) digits.push_back(digit - '0');
    return digits;
}

}  // namespace

bool ReadGeneratorQuery(const std::vector<std::string>& words, const GeneratorFilters& filters,
                        GeneratorQuery& query, std::string& error) {
    query = GeneratorQuery{};
    const std::optional<int> balls = WholeNumber(words.at(0), 1000);
    const std::optional<int> highest = WholeNumber(words.at(1), kHighestDigitThrow);
    const std::optional<int> period = WholeNumber(words.at(2), static_cast<int>(kLongestLine));
    if (!balls) {
        error = "--generate: BALLS is a whole number, not '" + words[0] + "'";
        return false;
    }
    if (!highest || *highest > kHighestDigitThrow) {
        error = "--generate: MAXTHROW is a number from 0 to 9 (the throws a digit writes), not '" + words[1] + "'";
        return false;
    }
    if (!period || *period < 1 || *period > static_cast<int>(kLongestLine)) {
        error = "--generate: PERIOD is a number from 1 to 126 (the prompt's line), not '" + words[2] + "'";
        return false;
    }
    if (filters.ground && filters.excited) {
        error = "--generate: --ground and --excited exclude each other";
        return false;
    }
    query.balls = *balls;
    query.highestThrow = *highest;
    query.period = *period;
    query.ground = filters.ground ? GroundFilter::Ground : filters.excited ? GroundFilter::Excited : GroundFilter::Any;
    query.primeOnly = filters.prime;
    if (filters.exclude) {
        const std::optional<std::vector<int>> excluded = Digits(*filters.exclude);
        if (!excluded) {
            error = "--exclude takes the digits of the throws to leave out, not '" + *filters.exclude + "'";
            return false;
        }
        for (const int height : *excluded) query.excluded |= 1u << height;
    }
    if (filters.include) {
        const std::optional<std::vector<int>> included = Digits(*filters.include);
        if (!included) {
            error = "--include takes throws written as digits, not '" + *filters.include + "'";
            return false;
        }
        query.included = *included;
    }
    return true;
}

std::uint64_t WriteListing(const GeneratorQuery& query, bool countOnly,
                           const std::function<bool(std::string_view)>& write) {
    if (countOnly) {
        const std::uint64_t count = GenerateSiteswaps(query, [](std::span<const int>) { return true; });
        write(std::to_string(count) + "\n");
        return count;
    }
    std::string piece;
    std::size_t full = kFirstPiece;
    piece.reserve(kLargestPiece + kLongestLine + 1);
    bool open = true;
    const std::uint64_t count = GenerateSiteswaps(query, [&](std::span<const int> throws) {
        for (const int height : throws) piece += static_cast<char>('0' + height);
        piece += '\n';
        if (piece.size() < full) return true;
        open = write(piece);
        piece.clear();
        full = std::min(full * 2, kLargestPiece);
        return open;
    });
    if (open && !piece.empty()) write(piece);
    return count;
}

int RunGenerate(const std::vector<std::string>& words, const GeneratorFilters& filters, std::FILE* out,
                std::FILE* err) {
    GeneratorQuery query;
    std::string error;
    if (!ReadGeneratorQuery(words, filters, query, error)) {
        PrintAll(err, "kivo: " + error + "\n");
        return kGenerateRefused;
    }
    int failure = 0;
    WriteListing(query, filters.count, [&](std::string_view piece) {
        errno = 0;
        if (PrintAll(out, piece)) return true;
        const int cause = errno;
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
    std::size_t width = 0;
    for (const NamedPattern& named : kNamedPatterns)
        if (own(named)) width = std::max(width, named.pattern.size());
    std::string list;
    for (const NamedPattern& named : kNamedPatterns) {
        list += named.pattern;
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
