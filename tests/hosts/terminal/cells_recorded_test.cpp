// The renderer looks only where the frame's damage says and samples only the
// cells under the pixels that changed; over recorded animations it must send
// exactly the bytes of the plain way, which compares the whole frame with the
// last and samples every cell of each changed band of rows.
#include <gtest/gtest.h>

#if KIVO_WITH_RECORDING

#include <string>
#include <vector>

#include "hosts/terminal/terminal_cells.hpp"
#include "support/recorded_runs.hpp"

namespace kivo {
namespace {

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
    plain.SetCompareWholeFrame(true);
    std::size_t sent = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Size size = sizes[i * sizes.size() / pictures.size()];
        for (CellRenderer* renderer : {&fast, &plain}) {
            renderer->SetTicker(i % 7 < 4 ? "531531531531" : "5315315", TickerMarks{static_cast<int>(i % 5)}, i % 50 < 20);
            renderer->SetPaused(i % 90 > 80);
        }
        const std::string a = fast.Render(pictures[i], size.columns, size.rows);
        const std::string b = plain.Render(pictures[i], size.columns, size.rows);
        sent += b.size();
        if (a != b && ++differing <= 3)
            ADD_FAILURE() << "picture " << i << " at " << size.columns << "x" << size.rows << ": " << a.size()
                          << " bytes, the plain way " << b.size();
        if (i % 90 == 85) {
            // paused: the last picture again, once at the next size, as after
            // a resize, and the plain way draws the same frame once more
            const Size next = sizes[(i * sizes.size() / pictures.size() + 1) % sizes.size()];
            for (const Size again : {size, next, size}) {
                if (fast.RenderAgain(again.columns, again.rows) != plain.Render(pictures[i], again.columns, again.rows) &&
                    ++differing <= 3)
                    ADD_FAILURE() << "picture " << i << " again at " << again.columns << "x" << again.rows;
            }
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(sent, pictures.size() * 20);  // the pictures moved
}

TEST(CellRendererRecorded, DamagedCellsOnlySendTheBytesOfComparingEveryCell) {
    const std::vector<test::RecordedRun> runs = test::RecordedRuns();
    const std::vector<Size> sizes = {{80, 24}, {200, 60}, {57, 17}, {321, 101}, {80, 24}};
    for (const test::RecordedRun& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_GT(run.pictures.size(), 200u);
        for (const CellShapes shapes :
             {CellShapes::HalfBlocks, CellShapes::Quadrants, CellShapes::Sextants, CellShapes::Whole}) {
            SCOPED_TRACE(static_cast<int>(shapes));
            for (const CellColours colours : {CellColours::TrueColour, CellColours::Xterm256})
                ExpectSameBytes(run.pictures, shapes, colours, sizes);
        }
    }
}

}  // namespace
}  // namespace kivo

#endif  // KIVO_WITH_RECORDING
