// The pattern prompt's editor: keys in, the line and its cursor out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/line_editor.hpp"

namespace kivo {
namespace {

// Keys written as text: a character stands for itself, and "<U>" Up, "<D>"
// Down, "<L>" Left, "<R>" Right, "<H>" Home, "<E>" End, "<X>" Del, "<B>"
// Backspace, "<^D>" Ctrl-D, "<F1>" F1. Returns the last result.
LineEditor::Result Press(LineEditor& editor, const std::string& keys) {
    LineEditor::Result result = LineEditor::Result::Unchanged;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            result = editor.Char(static_cast<std::uint8_t>(keys[i]));
            continue;
        }
        const std::size_t close = keys.find('>', i);
        const std::string name = keys.substr(i + 1, close - i - 1);
        i = close;
        if (name == "B") result = editor.Char(8);
        else if (name == "^D") result = editor.Char(LineEditor::kCtrlD);
        else if (name == "F1") result = editor.Scan(scan::F1);
        else {
            const std::uint8_t code = name == "U" ? scan::Up : name == "D" ? scan::Down : name == "L" ? scan::Left
                                    : name == "R" ? scan::Right : name == "H" ? scan::Home : name == "E" ? scan::End
                                                                                                        : scan::Del;
            result = editor.Scan(code);
        }
    }
    return result;
}

TEST(LineEditor, EditingAndHistory) {
    const std::vector<Cp437Text> history = {"3", "441", "531"};
    const struct {
        const char* typed;  // typed before the editor took over
        const char* keys;
        const char* line;
        std::size_t cursor;
    } cases[] = {
        {"", "<U>", "531", 3},
        {"", "<U><U><U><U>", "3", 1},        // the oldest stays
        {"", "<U><U><D>", "531", 3},
        {"97", "<U><D>", "97", 2},            // Down past the newest: the line being typed
        {"97", "<D>", "97", 2},
        {"531", "<L><L>4", "5431", 2},        // inserted at the cursor
        {"531", "<H>!<E>.", "!531.", 5},
        {"531", "<H><X>", "31", 0},           // Del takes the character under the cursor
        {"531", "<X>", "531", 3},             // nothing under it at the end
        {"531", "<L><B>", "51", 1},           // Backspace the one before
        {"531", "<H><B><L>", "531", 0},
        {"531", "<R><R><L><L><L><L>", "531", 0},
        {"53", "<F1>\t\x1b" "1", "531", 3},   // other keys type nothing
        {"531", "<H><^D>", "31", 0},          // Ctrl-D in a line: as Del
        // an edited entry is not kept: the history shows it as it was
        {"", "<U>7<U><D>", "531", 3},
        {"4", "<U>7<D>", "4", 1},
    };
    for (const auto& c : cases) {
        LineEditor editor(history, c.typed);
        Press(editor, c.keys);
        EXPECT_EQ(editor.Line(), c.line) << c.typed << " " << c.keys;
        EXPECT_EQ(editor.Cursor(), c.cursor) << c.typed << " " << c.keys;
    }
}

TEST(LineEditor, WhatTheConsoleIsTold) {
    const std::vector<Cp437Text> history = {"3"};
    LineEditor editor(history, "5");
    EXPECT_EQ(Press(editor, "<R>"), LineEditor::Result::Unchanged);
    EXPECT_EQ(Press(editor, "<L>"), LineEditor::Result::Changed);
    EXPECT_EQ(Press(editor, "<D>"), LineEditor::Result::Unchanged);
    EXPECT_EQ(Press(editor, "\r"), LineEditor::Result::Done);
    EXPECT_EQ(editor.Line(), "5");
    // Ctrl-D on an empty line ends it, an empty line as Enter gives
    LineEditor empty(history, "");
    EXPECT_EQ(Press(empty, "<^D>"), LineEditor::Result::Done);
    EXPECT_EQ(empty.Line(), "");
    // with no history Up and Down do nothing
    const std::vector<Cp437Text> none;
    LineEditor fresh(none, "4");
    EXPECT_EQ(Press(fresh, "<U>"), LineEditor::Result::Unchanged);
    EXPECT_EQ(fresh.Line(), "4");
}

TEST(LineEditor, AtMost126Characters) {
    const std::vector<Cp437Text> history = {std::string(200, '3')};  // from a file edited by hand
    LineEditor editor(history, std::string(126, '1'));
    Press(editor, "<H>9");
    EXPECT_EQ(editor.Line(), std::string(126, '1'));
    Press(editor, "<X>9");
    EXPECT_EQ(editor.Line(), "9" + std::string(125, '1'));
    Press(editor, "<U>");
    EXPECT_EQ(editor.Line(), std::string(126, '3'));
}

}  // namespace
}  // namespace kivo
