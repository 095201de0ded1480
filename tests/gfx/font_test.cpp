// font.dat and its text source: the committed file is what the generator
// makes of data/font.txt, the glyphs are where the program looks for them,
// and bad sources are refused with a message that says where.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/palette.hpp"
#include "tools/font_source.hpp"

namespace kivo {
namespace {

namespace fs = font_source;

// Binary mode keeps carriage returns and other bytes as they are on disk. A file that cannot be
// opened gives an empty string and no error of its own, so tests that index into font.dat check
// its size first.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Both macros must be defined by the build as string literals. Paths are made by appending
// "/data/..." or "/make_font", so neither value needs a trailing slash.
const std::string kSourceDir = KIVO_SOURCE_DIR;
const std::string kBinaryDir = KIVO_BINARY_DIR;

// Runs the encoder in this process and compares its bytes with the file in the source tree. A
// change to font.txt therefore needs font.dat to be regenerated with it, or this test fails.
TEST(FontFileTest, CommittedFontDatIsTheGeneratorsOutput) {
    const std::string source = ReadAll(kSourceDir + "/data/font.txt");
    const std::string committed = ReadAll(kSourceDir + "/data/font.dat");
    ASSERT_FALSE(source.empty());
    // The second argument is only the name that error messages begin with; the later tests pass
    // "t" and get "t:3: ..." back.
    const fs::Encoded font = fs::EncodeFontSource(source, "font.txt");
    ASSERT_EQ(font.error, "");
    // 64000 bytes are 250 cells of 16 x 16 pixels, one byte each. Both sizes are asserted before
    // the loop because it indexes both buffers with the same i.
    ASSERT_EQ(committed.size(), 64000u);
    ASSERT_EQ(font.bytes.size(), 64000u);
    // Stops at the first difference and names the character it belongs to: byte 8448 is 33 * 256,
    // so the message gives code 33 + 32 = 65, the 'A'.
    for (std::size_t i = 0; i < font.bytes.size(); ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(committed[i]), font.bytes[i]) << "byte " << i << ", code " << i / 256 + 32;
}

TEST(FontFileTest, TheBuiltGeneratorWritesTheSameBytes) {
    const std::string tool = kBinaryDir + "/make_font";
    // The stream is opened only to learn whether the tool exists. A build without make_font skips
    // the test and does not fail it.
    if (!std::ifstream(tool)) GTEST_SKIP() << "make_font is not built in " << kBinaryDir;
    const std::string out = testing::TempDir() + "kivo_font_regenerated.dat";
    // Removes what an earlier run may have left, so the bytes compared below can only come from
    // this run of the tool.
    std::remove(out.c_str());
    // The single quotes keep the shell from splitting paths that contain spaces.
    const std::string command = "'" + tool + "' '" + kSourceDir + "/data/font.txt' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compares inside EXPECT_TRUE, so a failure does not print two 64000-byte strings.
    EXPECT_TRUE(ReadAll(out) == ReadAll(kSourceDir + "/data/font.dat"));
    std::remove(out.c_str());
}

// Checks the committed file alone, without the encoder: a wrong drawing in font.txt would pass the
// comparison tests, since both sides would carry it.
TEST(FontFileTest, EveryVisibleCodeHasAGlyphWithADarkEdgeAndNothingElseIsDrawn) {
    const std::string font = ReadAll(kSourceDir + "/data/font.dat");
    ASSERT_EQ(font.size(), 64000u);
    // Reads one pixel of one cell and gives background for positions outside it. A glyph pixel on
    // the cell's border therefore counts as touching the background, and a neighbouring cell is
    // never read by mistake.
    auto at = [&](int cell, int row, int col) -> std::uint8_t {
        if (row < 0 || row > 15 || col < 0 || col > 15) return 0;
        return static_cast<std::uint8_t>(font[static_cast<std::size_t>(cell * 256 + row * 16 + col)]);
    };
    // Cell 0 is code 32, so the 250 cells run up to code 281, well past the last drawn code, 126.
    for (int cell = 0; cell < 250; ++cell) {
        const int code = cell + 32;
        int ink = 0;
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                const std::uint8_t colour = at(cell, row, col);
                if (colour == 0) continue;
                ++ink;
                // A pixel next to the background belongs to the edge, which is
                // dark so that the glyph stands out over white and the balls.
                bool touchesBackground = false;
                // Diagonal neighbours count too. The pixel itself is among the nine positions,
                // which does no harm because its colour is known to be nonzero here.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) touchesBackground |= at(cell, row + dy, col + dx) == 0;
                if (touchesBackground) {
                    // Dark means that the three channels add up to less than 200. Entry 4 (0xAA,
                    // 0, 0) passes with 170, while the grey entry 8 (three times 0x55) fails with
                    // 255.
                    const Rgb rgb = VgaPalette[colour];
                    EXPECT_LT(rgb.r + rgb.g + rgb.b, 200) << "code " << code << " row " << row << " col " << col;
                }
            }
        }
        // Codes 33 to 126 are cells 1 to 94 and need at least 21 pixels each. Cell 0, the blank,
        // and cells 95 to 249 must hold zeros only.
        if (code >= 33 && code <= 126)
            EXPECT_GT(ink, 20) << "code " << code << " has no glyph";
        else
            EXPECT_EQ(ink, 0) << "cell " << cell << " must stay empty";
    }
}

// A well-formed source with an empty picture for every glyph, to break in
// one place at a time.
std::string MinimalSource() {
    std::string s = "colour . 0 transparent\ncolour X 44 yellow\n";
    for (int code = 33; code <= 126; ++code) {
        s += "glyph " + std::to_string(code) + " " + static_cast<char>(code) + "\n";
        // Each row is 17 bytes, 16 dots and the line end; tests that edit a pixel or cut off rows
        // count in steps of 17.
        for (int row = 0; row < 16; ++row) s += "................\n";
    }
    return s;
}

// Changes only the first match and returns the text unchanged when there is none. A case whose
// search text no longer matches then fails if it expects an error, because the source is still
// good.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(FontSourceTest, PicturesLandInTheCellsOfTheirCodes) {
    std::string s = MinimalSource();
    // 'A' (65): its top-left pixel and bottom-right pixel.
    const std::string header = "glyph 65 A\n";
    // The offset of the glyph's first pixel, just past the line end of its header.
    const std::size_t a = s.find(header) + header.size();
    s[a] = 'X';
    // Row 15, column 15 in the text: 15 rows of 17 bytes and 15 more, offset 270. In the encoded
    // cell, which has no line ends, the same pixel is byte 255.
    s[a + 15 * 17 + 15] = 'X';
    // Must come after the edits above, because the offset counts from the start of the string
    // without these lines.
    s = "# a comment\n\n  \r\n" + s;  // comments and blank lines are skipped
    const fs::Encoded font = fs::EncodeFontSource(s, "t");
    ASSERT_EQ(font.error, "");
    ASSERT_EQ(font.bytes.size(), 64000u);
    // The cell of 'A' starts at byte 33 * 256 = 8448, and 44 is the index the source gives to X.
    EXPECT_EQ(font.bytes[(65 - 32) * 256], 44);
    EXPECT_EQ(font.bytes[(65 - 32) * 256 + 255], 44);
    // Counting over the whole font shows that the two pixels landed nowhere else as well.
    int nonZero = 0;
    for (std::uint8_t b : font.bytes) nonZero += b != 0;
    EXPECT_EQ(nonZero, 2);
}

TEST(FontSourceTest, WindowsLineEndsAreRead) {
    std::string crlf;
    for (char ch : MinimalSource()) {
        // Turns every line end of the good source into CR LF. Were the CR kept as part of a row,
        // the row would have 17 characters and be refused.
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    EXPECT_EQ(fs::EncodeFontSource(crlf, "t").error, "");
}

TEST(FontSourceTest, BadSourcesAreRefusedWithTheirLine) {
    const std::string ok = MinimalSource();
    const std::string firstRow = "glyph 33 !\n................\n";
    // With a header in front, this matches a glyph's whole block, so a case can take out a glyph
    // without leaving loose rows behind.
    std::string blankPicture;
    for (int row = 0; row < 16; ++row) blankPicture += "................\n";
    struct Case {
        const char* what;
        std::string source;
        // The complete message, compared word for word; an empty string means that the source must
        // be accepted.
        std::string error;
    };
    const Case cases[] = {
        {"unknown line", "color . 0\n" + ok, "t:1: unknown line \"color . 0\"; expected colour or glyph"},
        {"colour index too large", Replace(ok, "colour X 44", "colour X 256"), "t:2: palette index \"256\" is not a number from 0 to 255"},
        {"colour index not a number", Replace(ok, "colour X 44", "colour X 4x"), "t:2: palette index \"4x\" is not a number from 0 to 255"},
        {"colour without an index", Replace(ok, "colour X 44 yellow", "colour X"), "t:2: expected \"colour <character> <index> [<name>]\""},
        {"colour for two characters", Replace(ok, "colour X 44", "colour XY 44"), "t:2: expected \"colour <character> <index> [<name>]\""},
        {"colour given twice", Replace(ok, "colour X 44 yellow", "colour . 1"), "t:2: picture character '.' is already given a colour"},
        {"glyph for the blank", Replace(ok, "glyph 33 !", "glyph 32"), "t:3: glyph code \"32\" is not a number from 33 to 126"},
        {"glyph above 126", Replace(ok, "glyph 33 !", "glyph 127"), "t:3: glyph code \"127\" is not a number from 33 to 126"},
        {"glyph code not a number", Replace(ok, "glyph 33 !", "glyph !"), "t:3: glyph code \"!\" is not a number from 33 to 126"},
        {"glyph without a code", Replace(ok, "glyph 33 !", "glyph"), "t:3: expected \"glyph <code> [<character>]\""},
        {"glyph character does not match", Replace(ok, "glyph 33 !", "glyph 33 ?"), "t:3: glyph 33 is the character '!', not \"?\""},
        {"glyph drawn twice", Replace(ok, "glyph 34 \"", "glyph 33 !"), "t:20: glyph 33 is already drawn at line 3"},
        {"picture row too short", Replace(ok, firstRow, "glyph 33 !\n...............\n"), "t:4: row 1 of glyph 33 has 15 characters, not 16"},
        {"picture row too long", Replace(ok, firstRow, "glyph 33 !\n.................\n"), "t:4: row 1 of glyph 33 has 17 characters, not 16"},
        {"picture character without a colour", Replace(ok, firstRow, "glyph 33 !\n.......Q........\n"), "t:4: picture character 'Q' in glyph 33 has no colour"},
        {"control character in a picture", Replace(ok, firstRow, "glyph 33 !\n.......\t........\n"), "t:4: picture character '\\x09' in glyph 33 has no colour"},
        {"source ends inside a picture", ok.substr(0, ok.size() - 17 * 3), "t:1598: glyph 126 ends after 13 of its 16 rows"},
        {"the character after the code may be left out", Replace(ok, "glyph 100 d", "glyph 100"), ""},
        {"missing glyph for a code", Replace(ok, "glyph 100 d\n" + blankPicture, ""), "t: no glyph for code 100 ('d')"},
        {"a picture row taken for a line", Replace(ok, "glyph 100 d\n", ""), "t:1142: unknown line \"................\"; expected colour or glyph"},
        {"empty source", "", "t: no glyph for code 33 ('!')"},
    };
    for (const Case& c : cases) {
        const fs::Encoded font = fs::EncodeFontSource(c.source, "t");
        EXPECT_EQ(font.error, c.error) << c.what;
        // A refused source must hand back no bytes at all, not the part encoded before the error.
        if (!c.error.empty()) {
            EXPECT_TRUE(font.bytes.empty()) << c.what;
        }
    }
}

TEST(FontSourceTest, TheGeneratorFailsWithExitCodeOne) {
    const std::string tool = kBinaryDir + "/make_font";
    if (!std::ifstream(tool)) GTEST_SKIP() << "make_font is not built in " << kBinaryDir;
    const std::string dir = testing::TempDir();
    const std::string bad = dir + "kivo_bad_font.txt";
    const std::string out = dir + "kivo_bad_font.dat";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // tool reads it. Its picture row has 4 characters, not 16.
    std::ofstream(bad) << "colour . 0\nglyph 33\n....\n";
    // Without this, a file left by an earlier run would make the check for missing output fail.
    std::remove(out.c_str());
    // system returns a wait status, not the exit code, so it has to be unpacked. A tool ended by a
    // signal gives -1 and cannot pass for a plain exit with 1. Its messages are discarded, as only
    // the code matters here.
    auto run = [&](const std::string& args) {
        const int status = std::system(("'" + tool + "' " + args + " 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("'" + bad + "' '" + out + "'"), 1);
    EXPECT_FALSE(std::ifstream(out)) << "no output is left after a bad source";
    // A source that does not exist, then a good source whose output directory does not exist:
    // reading and writing must both report failure.
    EXPECT_EQ(run("'" + dir + "kivo_no_such_font.txt' '" + out + "'"), 1);
    EXPECT_EQ(run("'" + kSourceDir + "/data/font.txt' '" + dir + "no/such/dir/font.dat'"), 1);
    // No arguments, then a source without an output path.
    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(run("'" + bad + "'"), 1);
    std::remove(bad.c_str());
}

}  // namespace
}  // namespace kivo
