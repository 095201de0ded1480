// The fields of one line of a trace (comma-separated, no quoting: the
// trace's fields are numbers and names).
#pragma once

#include <string>
#include <vector>

namespace kivo::test {

inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace kivo::test
