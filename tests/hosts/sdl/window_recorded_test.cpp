// The window's picture looks only inside the frame's damage and draws only
// the rows that changed; over recorded animations, at each whole scale, its
// output and the rectangles it updates must be exactly those of comparing
// whole frames and drawing whole bands.
#include <gtest/gtest.h>

#if KIVO_WITH_RECORDING

#include <cstdint>
#include <vector>

#include "hosts/sdl/window_scaling.hpp"
#include "support/argb_palette.hpp"
#include "support/recorded_runs.hpp"

namespace kivo {
namespace {

TEST(WindowRecorded, DamagedRowsGiveTheOutputAndBandsOfWholeFrames) {
    const std::vector<test::RecordedRun> runs = test::RecordedRuns();
    const std::array<std::uint32_t, 256> colours = PaletteToArgb(VgaPalette);
    for (const test::RecordedRun& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_GT(run.pictures.size(), 200u);
        // scales 1 to 4 of 320 x 240, and one with bars and uneven rows
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{320, 240}, {640, 480}, {960, 720},
                                                                             {1280, 960}, {1000, 700}}) {
            SCOPED_TRACE(width);
            const ScaleMap map = MakeScaleMap(width, height);
            std::vector<std::uint32_t> damaged(static_cast<std::size_t>(width) * height, 0);
            std::vector<std::uint32_t> whole(damaged.size(), 0);
            WindowPicture fast;
            WindowPicture plain;
            plain.SetCompareWholeFrame(true);
            const FrameBuffer black;
            fast.Take(black);
            plain.Take(black);
            std::vector<PixelRect> a;
            std::vector<PixelRect> b;
            std::size_t updated = 0;
            for (std::size_t i = 0; i < run.pictures.size(); ++i) {
                fast.Update(run.pictures[i], map, colours, damaged.data(), width, a);
                plain.Update(run.pictures[i], map, colours, whole.data(), width, b);
                ASSERT_EQ(a, b) << "picture " << i;
                ASSERT_TRUE(damaged == whole) << "picture " << i;
                updated += b.size();
            }
            EXPECT_TRUE(fast.Frame().pixels == run.pictures.back().pixels);
            EXPECT_GT(updated, run.pictures.size());  // the pictures moved
        }
    }
}

}  // namespace
}  // namespace kivo

#endif  // KIVO_WITH_RECORDING
