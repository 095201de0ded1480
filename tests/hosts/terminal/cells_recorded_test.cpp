// The renderer looks only where the frame's damage says and samples only the
// cells under the pixels that changed; over recorded animations it must send
// exactly the bytes of the plain way, which compares the whole frame with the
// last and samples every cell of each changed band of rows.
#include <gtest/gtest.h>

#if KIVO_WITH_RECORDING

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_cells.hpp"
#include "support/recorded_runs.hpp"

namespace kivo {
namespace {

// The digests of the streams of StreamsAreTheRecordedOnes, a line a run
// (531, 97531 with keys, (4,2x)*, [43]14), a digest a cell kind (halves,
// quadrants, sextants, whole) and colour mode (24-bit, 256): FNV-1a, 64 bits.
const std::string kRecordedStreams =
    "6b7aaaeaa014c430 b1ead582be1d5cab 8f1f11f8fa77cb32 166c12a130d1b543 "
    "ddee2c45e2336a64 4105128dfe7bc975 f03feb6c33aa57bf 178776f4952954c3 \n"
    "4e1d352c0c111be5 94ac83ad1153a085 d0aa18be580a3e8b 9f64e2be4e428b26 "
    "964664019ea7d44f e25acce08cf7daa7 c727363948467228 7053a1ec367b487a \n"
    "89d6cd12b8736dac 85d2edc6b14a0e8f 31586439c404232a 15e31bddf2d6689f "
    "b35d2d9c142bb004 1d5374c953780ee9 275d0f26c29936d5 26c1d6e4463f4bad \n"
    "243b8a08e5b16544 17bd6ccd5351f797 5ba27e6c3534abea 0502b79ee9ac97c1 "
    "47bdb79c9edb84b0 d215838517379145 5bfcfb9e12d2ac41 046d5e49ca084e5d \n";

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

// The streams themselves, as recorded: both ways above share the escape
// writer, so a change in the bytes it writes for a colour, a move or a block
// character would pass them; a digest of each whole stream would not. Every
// cell kind in both colour modes, drawn at the sizes of the test above, with
// the ticker as text and the pause redraws.
TEST(CellRendererRecorded, StreamsAreTheRecordedOnes) {
    const std::vector<test::RecordedRun> runs = test::RecordedRuns();
    const std::vector<Size> sizes = {{80, 24}, {200, 60}, {57, 17}, {321, 101}, {80, 24}};
    auto digest = [](std::uint64_t hash, const std::string& bytes) {
        for (const char ch : bytes) hash = (hash ^ static_cast<std::uint8_t>(ch)) * 1099511628211ull;
        return hash;
    };
    std::string digests;
    for (const test::RecordedRun& run : runs) {
        for (const CellShapes shapes :
             {CellShapes::HalfBlocks, CellShapes::Quadrants, CellShapes::Sextants, CellShapes::Whole}) {
            for (const CellColours colours : {CellColours::TrueColour, CellColours::Xterm256}) {
                CellRenderer renderer(colours, VgaPalette, shapes);
                std::uint64_t hash = 14695981039346656037ull;
                for (std::size_t i = 0; i < run.pictures.size(); ++i) {
                    const Size size = sizes[i * sizes.size() / run.pictures.size()];
                    renderer.SetTicker(i % 7 < 4 ? "531531531531" : "5315315", TickerMarks{static_cast<int>(i % 5)},
                                       i % 50 < 20);
                    renderer.SetPaused(i % 90 > 80);
                    hash = digest(hash, renderer.Render(run.pictures[i], size.columns, size.rows));
                    if (i % 90 == 85) hash = digest(hash, renderer.RenderAgain(size.columns, size.rows));
                }
                char text[20];
                std::snprintf(text, sizeof text, "%016llx ", static_cast<unsigned long long>(hash));
                digests += text;
            }
        }
        digests += "\n";
    }
    EXPECT_EQ(digests, kRecordedStreams);
}

}  // namespace
}  // namespace kivo

#endif  // KIVO_WITH_RECORDING
