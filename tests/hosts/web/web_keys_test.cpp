// The page's keys as the program's codes, the same as the window gives.
#include <gtest/gtest.h>

#include "hosts/web/web_keys.hpp"

namespace kivo {
namespace {

// Ordinary keys become Char codes in CP437 and navigation and function keys become Scan codes, so
// Enter is 13 while ArrowUp is 72. The function keys run on from 59: F1 is 59 and F10 is 68, and
// F0 and F11 on either side must give nothing rather than 58 or 69.
TEST(WebKeys, NamedAndTypedKeysGiveTheDesktopCodes) {
    struct Case {
        const char* key;
        std::optional<PageKey> want;
    };
    const Case cases[] = {
        {"Enter", PageKey::Char(13)},      {"Backspace", PageKey::Char(8)},
        {"Escape", PageKey::Char(27)},     {"Tab", PageKey::Char(9)},
        {" ", PageKey::Char(32)},          {"5", PageKey::Char('5')},
        {"w", PageKey::Char('w')},         {"+", PageKey::Char('+')},
        {"\xC3\xA5", PageKey::Char(134)},  // a-ring
        {"\xC3\x96", PageKey::Char(153)},  // O-umlaut
        {"ArrowUp", PageKey::Scan(72)},    {"ArrowLeft", PageKey::Scan(75)},
        {"ArrowRight", PageKey::Scan(77)}, {"ArrowDown", PageKey::Scan(80)},
        {"Home", PageKey::Scan(71)},       {"End", PageKey::Scan(79)},
        {"PageUp", PageKey::Scan(73)},     {"PageDown", PageKey::Scan(81)},
        {"Insert", PageKey::Scan(82)},     {"Delete", PageKey::Scan(83)},
        {"F1", PageKey::Scan(59)},         {"F10", PageKey::Scan(68)},
        // no code: keys the program has none for, characters outside CP437
        {"F11", std::nullopt},                {"F12", std::nullopt},
        {"F0", std::nullopt},                 {"Shift", std::nullopt},
        {"Dead", std::nullopt},               {"Unidentified", std::nullopt},
        {"\xE2\x82\xAC", std::nullopt},       // the euro sign
        {"\xF0\x9F\x98\x80", std::nullopt},   // an emoji
        {"", std::nullopt},                   {"\x7F", std::nullopt},
    };
    // The whole optional is compared, so a key without a code must yield nullopt, not a Char or
    // Scan of zero.
    for (const Case& c : cases) EXPECT_EQ(KeyFromPage(c.key, {}), c.want) << c.key;
}

// Ctrl, Alt or Meta alone suppresses the key, even for a letter or an arrow the table above
// accepts. Ctrl and Alt together are how AltGr arrives, so that pair has to be tested before
// either one alone.
TEST(WebKeys, KeysWithModifiersStayTheBrowsers) {
    EXPECT_EQ(KeyFromPage("r", {.ctrl = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("c", {.ctrl = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("Enter", {.alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("ArrowLeft", {.alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("v", {.meta = true}), std::nullopt);
    // AltGr gives its character
    EXPECT_EQ(KeyFromPage("@", {.ctrl = true, .alt = true}), PageKey::Char('@'));
    // The AltGr exception covers typed characters only: named keys such as F5 and Enter still give
    // nothing.
    EXPECT_EQ(KeyFromPage("F5", {.ctrl = true, .alt = true}), std::nullopt);
    EXPECT_EQ(KeyFromPage("Enter", {.ctrl = true, .alt = true}), std::nullopt);
}

}  // namespace
}  // namespace kivo
