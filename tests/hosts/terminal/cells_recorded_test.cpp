// The renderer samples only the cells under the pixels that changed; over
// recorded animations it must send exactly the bytes of the plain way, which
// samples and compares every cell of each changed band of rows.
#include <gtest/gtest.h>

#if KIVO_WITH_RECORDING

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_cells.hpp"
#include "support/export_rig.hpp"

namespace kivo {
namespace {

std::vector<FrameBuffer> Recorded(const std::string& pattern, const std::vector<ScriptedKey>& keys,
                                  std::uint64_t frames) {
    std::ifstream in(std::string(KIVO_BINARY_DIR) + "/font.dat", std::ios::binary);
    const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(font.size(), kGlyphFontBytes);
    RecordingSetup setup;
    setup.pattern = pattern;
    const test::Reference recorded = test::Record(setup, keys, RecordingLimit{frames, 0}, font);
    std::vector<FrameBuffer> pictures;
    for (const auto& shown : recorded.shown) pictures.push_back(shown.picture);
    return pictures;
}

struct Size {
    int columns;
    int rows;
};

// Each picture at the size of its step (the size changing on the way), the
// ticker shown as text in the small sizes as the terminal display does.
void ExpectSameBytes(const std::vector<FrameBuffer>& pictures, CellShapes shapes, CellColours colours,
                     const std::vector<Size>& sizes) {
    CellRenderer fast(colours, VgaPalette, shapes);
    CellRenderer plain(colours, VgaPalette, shapes);
    plain.SetCompareEveryCell(true);
    std::size_t sent = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Size size = sizes[i * sizes.size() / pictures.size()];
        for (CellRenderer* renderer : {&fast, &plain}) {
            renderer->SetTicker(i % 7 < 4 ? "531531531531" : "5315315", static_cast<int>(i % 5), i % 50 < 20);
            renderer->SetPaused(i % 90 > 80);
        }
        const std::string a = fast.Render(pictures[i], size.columns, size.rows);
        const std::string b = plain.Render(pictures[i], size.columns, size.rows);
        sent += b.size();
        if (a != b && ++differing <= 3)
            ADD_FAILURE() << "picture " << i << " at " << size.columns << "x" << size.rows << ": " << a.size()
                          << " bytes, the plain way " << b.size();
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(sent, pictures.size() * 20);  // the pictures moved
}

TEST(CellRendererRecorded, ChangedCellsOnlySendTheBytesOfComparingEveryCell) {
    const std::vector<FrameBuffer> cascade = Recorded("531", {}, 600);
    // faster and slower, dots, a wider picture, reversed
    const std::vector<ScriptedKey> keys = {{80, '+'}, {81, '+'}, {160, 'P'}, {220, 'W'}, {280, 'R'},
                                           {340, '-'}, {341, '-'}, {400, 'W'}, {460, 'R'}};
    const std::vector<FrameBuffer> nine = Recorded("97531", keys, 600);
    ASSERT_GT(cascade.size(), 200u);
    ASSERT_GT(nine.size(), 200u);
    const std::vector<Size> sizes = {{80, 24}, {200, 60}, {57, 17}, {321, 101}, {80, 24}};
    for (const CellShapes shapes :
         {CellShapes::HalfBlocks, CellShapes::Quadrants, CellShapes::Sextants, CellShapes::Whole}) {
        SCOPED_TRACE(static_cast<int>(shapes));
        ExpectSameBytes(cascade, shapes, CellColours::TrueColour, sizes);
        ExpectSameBytes(nine, shapes, CellColours::Xterm256, sizes);
    }
}

}  // namespace
}  // namespace kivo

#endif  // KIVO_WITH_RECORDING
