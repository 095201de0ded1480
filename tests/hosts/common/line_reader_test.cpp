// The prompts' line as typed: what each key does, at each kind of prompt.
#include <gtest/gtest.h>

#include <string>

#include "hosts/common/line_reader.hpp"

namespace kivo {
namespace {

using Action = LineReader::Action;
using Prompt = LineReader::Prompt;

LineKey Char(std::uint8_t code) { return LineKey{false, code}; }
LineKey Scan(std::uint8_t code) { return LineKey{true, code}; }

TEST(LineReader, WhatEachKeyDoes) {
    const struct {
        Prompt prompt;
        const char* typed;  // typed before the key
        LineKey key;
        Action action;
        const char* line;  // after it
    } cases[] = {
        {Prompt::Plain, "53", Char('1'), Action::Echo, "531"},
        {Prompt::Plain, "53", Char(0x86), Action::Echo, "53\x86"},  // CP437 a-ring
        {Prompt::Plain, "53", Char(8), Action::Erase, "5"},
        {Prompt::Plain, "", Char(8), Action::Ignore, ""},
        {Prompt::Plain, "53", Char(13), Action::Done, "53"},
        // control keys type nothing: Tab, ESC, DEL, Ctrl-letters
        {Prompt::Plain, "5", Char('\t'), Action::Ignore, "5"},
        {Prompt::Plain, "5", Char(27), Action::Ignore, "5"},
        {Prompt::Plain, "5", Char(127), Action::Ignore, "5"},
        {Prompt::Plain, "5", Char(31), Action::Ignore, "5"},
        {Prompt::Plain, "5", Scan(scan::Up), Action::Ignore, "5"},
        // Ctrl-D: nothing in the dialogs; the end of an empty pattern line
        {Prompt::Plain, "", Char(4), Action::Ignore, ""},
        {Prompt::Pattern, "", Char(4), Action::Done, ""},
        {Prompt::Pattern, "5", Char(4), Action::Ignore, "5"},
        {Prompt::Pattern, "5", Scan(scan::Left), Action::Ignore, "5"},
        // where the line can be edited, the editing keys hand it over
        {Prompt::Editable, "5", Char(4), Action::Edit, "5"},
        {Prompt::Editable, "", Scan(scan::Up), Action::Edit, ""},
        {Prompt::Editable, "5", Scan(scan::F1), Action::Edit, "5"},
        {Prompt::Editable, "5", Char('3'), Action::Echo, "53"},
    };
    for (const auto& c : cases) {
        LineReader reader(c.prompt);
        for (const char* at = c.typed; *at; ++at) ASSERT_EQ(reader.Key(Char(static_cast<std::uint8_t>(*at))), Action::Echo);
        EXPECT_EQ(reader.Key(c.key), c.action) << c.typed << " " << int(c.key.code);
        EXPECT_EQ(reader.Line(), c.line) << c.typed << " " << int(c.key.code);
    }
}

TEST(LineReader, AtMost126Characters) {
    LineReader reader;
    for (int i = 0; i < 126; ++i) ASSERT_EQ(reader.Key(Char('7')), Action::Echo);
    EXPECT_EQ(reader.Key(Char('8')), Action::Ignore);
    EXPECT_EQ(reader.Key(Char(8)), Action::Erase);
    EXPECT_EQ(reader.Key(Char('8')), Action::Echo);
    EXPECT_EQ(reader.Line(), std::string(125, '7') + "8");
}

TEST(LineReader, KeysFromTheBuffer) {
    KeyBuffer keys;
    keys.PushScan(scan::Up);
    keys.Pop();  // a key wait took the 0: its scan code is no key of the line
    keys.PushChar('5');
    keys.PushScan(scan::Left);
    const std::optional<LineKey> first = PopLineKey(keys);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->scan);
    EXPECT_EQ(first->code, '5');
    const std::optional<LineKey> second = PopLineKey(keys);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->scan);
    EXPECT_EQ(second->code, scan::Left);
    EXPECT_FALSE(PopLineKey(keys));
}

}  // namespace
}  // namespace kivo
