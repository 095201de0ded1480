// kivo --generate BALLS MAXTHROW PERIOD: the generator's listing, written as
// it is found, and kivo --list: the named patterns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/kivo/kivo_options.hpp"
#include "platform/notation.hpp"
#include "siteswap/pattern_generator.hpp"

namespace kivo {

inline constexpr int kGenerateRefused = 2;  // malformed words or filters

// What the words and filters ask for: the query, the periods (in beats, a
// pair counts two) and the listing's form.
struct GeneratorRequest {
    GeneratorQuery query;
    int firstPeriod = 1;
    int lastPeriod = 1;
    bool countOnly = false;
    // the jugglers' listing: each excited pattern between the steps into it
    // from the ground state and back out, in columns
    bool waysInAndOut = false;
};

// The request the words and filters ask for in `notation`; false with one
// line in `error`.
bool ReadGeneratorRequest(const std::vector<std::string>& words, const GeneratorFilters& filters, Notation notation,
                          GeneratorRequest& request, std::string& error);

// The patterns one a line (or, with `countOnly`, their number), handed to
// `write` in pieces: small ones first, so that a long listing starts at
// once, then up to 64 KiB. Stops when `write` returns false. The number of
// patterns found.
std::uint64_t WriteListing(PatternGenerator& generator, const GeneratorRequest& request,
                           const std::function<bool(std::string_view)>& write);
std::uint64_t WriteListing(const GeneratorRequest& request, const std::function<bool(std::string_view)>& write);

// kivo --generate: the listing on `out`, a refusal or a write error on
// `err`; the exit code. A reader that goes away (a closed pipe) ends the
// listing quietly.
int RunGenerate(const std::vector<std::string>& words, const GeneratorFilters& filters, Notation notation,
                std::FILE* out, std::FILE* err);

// What --list prints: the named patterns, one a line, the pattern first.
std::string NamedPatternList();

}  // namespace kivo
