// The page's keys as the program's codes, the same as the window gives.
#include <gtest/gtest.h>

#include "hosts/web/web_keys.hpp"

namespace kivo {
namespace {

TEST(WebKeys, NamedAndTypedKeysGiveTheDesktopCodes) {
    struct Case {
        const char* key;
        std::optional<DecodedKey> want;
    };
    const Case cases[] = {
        {"Enter", DecodedKey::Char(13)},      {"Backspace", DecodedKey::Char(8)},
        {"Escape", DecodedKey::Char(27)},     {"Tab", DecodedKey::Char(9)},
        {" ", DecodedKey::Char(32)},          {"5", DecodedKey::Char('5')},
        {"w", DecodedKey::Char('w')},         {"+", DecodedKey::Char('+')},
        {"\xC3\xA5", DecodedKey::Char(134)},  // a-ring
        {"\xC3\x96", DecodedKey::Char(153)},  // O-umlaut
        {"ArrowUp", DecodedKey::Scan(72)},    {"ArrowLeft", DecodedKey::Scan(75)},
        {"ArrowRight", DecodedKey::Scan(77)}, {"ArrowDown", DecodedKey::Scan(80)},
        {"Home", DecodedKey::Scan(71)},       {"End", DecodedKey::Scan(79)},
        {"PageUp", DecodedKey::Scan(73)},     {"PageDown", DecodedKey::Scan(81)},
        {"Insert", DecodedKey::Scan(82)},     {"Delete", DecodedKey::Scan(83)},
        {"F1", DecodedKey::Scan(59)},         {"F10", DecodedKey::Scan(68)},
        // no code: keys the program has none for, characters outside CP437
        {"F11", std::nullopt},                {"F12", std::nullopt},
        {"F0", std::nullopt},                 {"Shift", std::nullopt},
        {"Dead", std::nullopt},               {"Unidentified", std::nullopt},
        {"\xE2\x82\xAC", std::nullopt},       // the euro sign
        {"\xF0\x9F\x98\x80", std::nullopt},   // an emoji
        {"", std::nullopt},                   {"\x7F", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyFromPage(c.key, {}), c.want) << c.key;
}

TEST(WebKeys, KeysWithModifiersStayTheBrowsers) {
    EXPECT_EQ(KeyFromPage("r", {.ctrl = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("c", {.ctrl = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("Enter", {.alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("ArrowLeft", {.alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("v", {.meta = true}), std::nullopt);
    // AltGr gives its character
    EXPECT_EQ(KeyFromPage("@", {.ctrl = true, .alt = true}), DecodedKey::Char('@'));
    EXPECT_EQ(KeyFromPage("F5", {.ctrl = true, .alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("Enter", {.ctrl = true, .alt = true}), std::nullopt);
}

}  // namespace
}  // namespace kivo
