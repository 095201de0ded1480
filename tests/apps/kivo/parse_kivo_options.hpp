// kivo's command line parsed from a list of words, as main hands it over.
#pragma once

#include <string>
#include <vector>

#include "apps/kivo/kivo_options.hpp"

namespace kivo::test {

inline bool ParseWords(std::vector<std::string> args, KivoOptions& options, std::string& error) {
    args.insert(args.begin(), "kivo");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseKivoOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

}  // namespace kivo::test
