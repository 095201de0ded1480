// ParseInteger on any text: never a crash, and its answer agrees with a plain
// reading of the number form (blanks, a sign, decimal digits or "$" and hex
// digits, nothing after them, the value in range).
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/helpers.hpp"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Where the reading stops: the 0-based index of the first character that
// cannot continue a number in range, or the length when all could.
struct Reading {
    std::size_t stop;
    bool complete;  // the whole text is a number in range
    std::int64_t value;
};

Reading Read(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const bool hex = i < t.size() && t[i] == '$';
    if (hex) ++i;
    const std::size_t first = i;
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
        const bool digit = hex ? IsHex(t[i]) : (t[i] >= '0' && t[i] <= '9');
        if (!digit) return {i, false, 0};
        std::uint64_t next = 0;
        const std::string_view digits = t.substr(first, i + 1 - first);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), next, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size() || next > limit) return {i, false, 0};
        value = next;
    }
    if (i == first) return {t.size(), false, 0};
    std::int64_t result;
    if (hex) {
        const std::uint32_t bits = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        result = static_cast<std::int32_t>(bits);
    } else {
        result = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    }
    return {t.size(), true, result};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kivo::ParsedInteger parsed = kivo::ParseInteger(text);
    const Reading reading = Read(text);
    if (reading.complete) {
        if (parsed.errorPos != 0 || parsed.value != reading.value) std::abort();
    } else {
        if (parsed.errorPos != reading.stop + 1 || parsed.value != 0) std::abort();
    }
    return 0;
}
