// The window's keys: typed text into CP437 codes, key presses into the
// program's codes and PC scan codes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sdl/sdl_window.hpp"

namespace kivo {
namespace {

// Runs one text through PushTypedText into a fresh buffer and drains it until Pop comes back
// empty, so no case sees keys left by another. The codes are widened to int, which lets failures
// print them as numbers and not as characters.
std::vector<int> Typed(const std::string& text) {
    KeyBuffer keys;
    PushTypedText(text, keys);
    std::vector<int> codes;
    while (auto code = keys.Pop()) codes.push_back(*code);
    return codes;
}

TEST(WindowKeys, UnicodeToCp437) {
    struct Case {
        char32_t ch;
        // The expected code is an int because 0 to 255 fits a byte and leaves no room there for
        // the -1.
        int code;  // -1: no CP437 character
    };
    // Controls count as having no character: Tab, DEL and 0 give nothing, and neither does the
    // smiley, which CP437 draws at code 1, among the control codes. The no-break space is written
    // as 0xA0 because it would look like a blank here; it maps to 255.
    const Case cases[] = {
        {U'A', 65},  {U'z', 122}, {U'+', 43},  {U'-', 45},  {U'0', 48},     {U'9', 57},     {U'~', 126},
        {U'!', 33},  {U'å', 134}, {U'ä', 132}, {U'ö', 148}, {U'Å', 143},    {U'Ä', 142},    {U'Ö', 153},
        {U'Ç', 128}, {U'é', 130}, {U'ü', 129}, {U'ß', 225}, {U'£', 156},    {U'½', 171},    {U'░', 176},
        {U'─', 196}, {U'■', 254}, {0xA0, 255}, {U'€', -1},  {U'\t', -1},    {0x7F, -1},     {0, -1},
        {U'☺', -1},  {U'ÿ', 152}, {U'µ', 230}, {U'²', 253}, {0x1F600, -1},
    };
    for (const Case& c : cases) {
        const auto code = Cp437FromUnicode(c.ch);
        if (c.code < 0) {
            EXPECT_FALSE(code.has_value()) << "U+" << std::hex << static_cast<unsigned>(c.ch);
        } else {
            // ASSERT, not EXPECT: the next line dereferences the optional, which must not happen
            // when it is empty.
            ASSERT_TRUE(code.has_value()) << "U+" << std::hex << static_cast<unsigned>(c.ch);
            EXPECT_EQ(*code, c.code) << "U+" << std::hex << static_cast<unsigned>(c.ch);
        }
    }
}

TEST(WindowKeys, TypedTextBecomesCp437Codes) {
    struct Case {
        std::string text;
        std::vector<int> codes;
    };
    // A bad byte costs only itself, not the text after it: in "\xC3z" the lead byte wants a
    // continuation, z is none, so the lead is dropped and z still arrives as 122. The overlong
    // pair C0 A0 would decode to 0x20 if accepted; only the '!' after it, 33, may come through.
    const std::vector<Case> cases = {
        {"5", {53}},
        {"531", {53, 51, 49}},
        {"+-", {43, 45}},
        {"å", {134}},              // UTF-8, two bytes
        {"aöb", {97, 148, 98}},
        {"\xE5", {}},             // Latin-1 is no UTF-8
        {"x\xF6y", {120, 121}},
        {" ", {}},                 // the blank comes as its key press
        {"a b", {97, 98}},
        {"€", {}},                 // no CP437 character
        {"😀q", {113}},            // four bytes, dropped whole
        {"\xC3", {}},             // a cut sequence
        {"\xC3z", {122}},
        {"\xC0\xA0!", {33}},       // an overlong blank
        {"\xED\xA0\x80", {}},     // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(Typed(c.text), c.codes) << c.text;
}

// Keys that also produce text, such as 5, plus and a, must map to None, or they would be typed
// twice. The blank is the reverse: PushTypedText drops it, so its press has to give 32.
TEST(WindowKeys, KeyPressesWithoutText) {
    using Kind = PressedKey::Kind;
    struct Case {
        SDL_Keycode key;
        bool numLock;
        Kind kind;
        int code;
    };
    // Num Lock decides the keypad: with it off, 8 is Up (72) and the period is Delete (83); with
    // it on, both are None. F1 to F10 run on from 59, so F5 is 63 and F10 is 68.
    const Case cases[] = {
        {SDLK_ESCAPE, false, Kind::Char, 27},   {SDLK_RETURN, false, Kind::Char, 13},
        {SDLK_KP_ENTER, true, Kind::Char, 13},  {SDLK_BACKSPACE, false, Kind::Char, 8},
        {SDLK_TAB, false, Kind::Char, 9},       {SDLK_SPACE, false, Kind::Char, 32},
        {SDLK_UP, false, Kind::Scan, 72},       {SDLK_LEFT, false, Kind::Scan, 75},
        {SDLK_RIGHT, false, Kind::Scan, 77},    {SDLK_DOWN, false, Kind::Scan, 80},
        {SDLK_HOME, false, Kind::Scan, 71},     {SDLK_END, false, Kind::Scan, 79},
        {SDLK_PAGEUP, false, Kind::Scan, 73},   {SDLK_PAGEDOWN, false, Kind::Scan, 81},
        {SDLK_INSERT, false, Kind::Scan, 82},   {SDLK_DELETE, false, Kind::Scan, 83},
        {SDLK_F1, false, Kind::Scan, 59},       {SDLK_F5, false, Kind::Scan, 63},
        {SDLK_F10, false, Kind::Scan, 68},      {SDLK_F11, false, Kind::None, 0},
        {SDLK_F12, false, Kind::None, 0},       {SDLK_a, false, Kind::None, 0},
        {SDLK_5, false, Kind::None, 0},         {SDLK_PLUS, false, Kind::None, 0},
        {SDLK_LSHIFT, false, Kind::None, 0},    {SDLK_KP_8, false, Kind::Scan, 72},
        {SDLK_KP_8, true, Kind::None, 0},       {SDLK_KP_2, false, Kind::Scan, 80},
        {SDLK_KP_4, false, Kind::Scan, 75},     {SDLK_KP_6, false, Kind::Scan, 77},
        {SDLK_KP_7, false, Kind::Scan, 71},     {SDLK_KP_1, false, Kind::Scan, 79},
        {SDLK_KP_9, false, Kind::Scan, 73},     {SDLK_KP_3, false, Kind::Scan, 81},
        {SDLK_KP_0, false, Kind::Scan, 82},     {SDLK_KP_PERIOD, false, Kind::Scan, 83},
        {SDLK_KP_PERIOD, true, Kind::None, 0},  {SDLK_KP_5, false, Kind::None, 0},
    };
    for (const Case& c : cases) {
        const PressedKey pressed = MapPressedKey(c.key, c.numLock);
        EXPECT_EQ(pressed.kind, c.kind) << SDL_GetKeyName(c.key) << " numlock " << c.numLock;
        // For None the code carries no meaning, so the table's 0 is a filler and is not compared.
        if (c.kind != Kind::None) {
            EXPECT_EQ(pressed.code, c.code) << SDL_GetKeyName(c.key);
        }
    }
}

}  // namespace
}  // namespace kivo
