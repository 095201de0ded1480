// The damage that the frame loop's drawing leaves in the frame, over recorded
// animations: it holds every pixel that changed from one presented picture to
// the next and no row beyond the first and last of them, and the GIF frame planner, which looks only inside it, plans
// exactly the frames of comparing whole pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gfx/gif_frame_planner.hpp"
#include "support/recorded_runs.hpp"

namespace kivo {
namespace {

TEST(RecordedDamage, HoldsEveryChangeFromThePictureBefore) {
    for (const test::RecordedRun& run : test::RecordedRuns()) {
        SCOPED_TRACE(run.name);
        ASSERT_GT(run.pictures.size(), 200u);
        EXPECT_FALSE(DamageFollows(run.pictures[0], 0));
        std::size_t damaged = 0;
        for (std::size_t i = 1; i < run.pictures.size(); ++i) {
            const FrameBuffer& before = run.pictures[i - 1];
            const FrameBuffer& now = run.pictures[i];
            ASSERT_TRUE(DamageFollows(now, before.damage.picture)) << "picture " << i;
            const RowSpans damage = ChangedSpans(now);
            for (int y = 0; y < kScreenHeight; ++y) {
                const auto row = static_cast<std::size_t>(y);
                if (damage.Any(y)) {
                    damaged += static_cast<std::size_t>(damage.right[row] - damage.left[row]);
                    // exact: each row's span starts and ends at a changed pixel
                    const std::size_t left = row * kScreenWidth + static_cast<std::size_t>(damage.left[row]);
                    const std::size_t last = row * kScreenWidth + static_cast<std::size_t>(damage.right[row] - 1);
                    ASSERT_NE(before.pixels[left], now.pixels[left]) << "picture " << i << " row " << y;
                    ASSERT_NE(before.pixels[last], now.pixels[last]) << "picture " << i << " row " << y;
                }
                for (int x = 0; x < kScreenWidth; ++x) {
                    const std::size_t at = row * kScreenWidth + static_cast<std::size_t>(x);
                    if (x >= damage.left[row] && x < damage.right[row]) continue;
                    ASSERT_EQ(before.pixels[at], now.pixels[at]) << "picture " << i << " at " << x << "," << y;
                }
            }
        }
        // the damage is far from the whole picture
        EXPECT_LT(damaged, run.pictures.size() * kFrameBytes / 8);
        std::printf("%s: %.2f %% of the pictures' pixels in their damage\n", run.name.c_str(),
                    100.0 * static_cast<double>(damaged) / static_cast<double>(run.pictures.size() * kFrameBytes));
    }
}

struct Planned {
    int delayCs;
    GifFrameKind kind;
    PictureRect rect;
    std::vector<std::uint8_t> pixels;  // the rectangle's
    bool operator==(const Planned& other) const {
        return delayCs == other.delayCs && kind == other.kind && rect.left == other.rect.left &&
               rect.top == other.rect.top && rect.width == other.rect.width && rect.height == other.rect.height &&
               pixels == other.pixels;
    }
};

std::vector<Planned> Plan(const std::vector<FrameBuffer>& pictures, bool whole, int step) {
    std::vector<Planned> planned;
    GifFramePlanner planner(7000, [&](const GifFrame& frame) {
        Planned p{frame.delayCs, frame.kind, frame.rect, {}};
        for (int y = frame.rect.top; y < frame.rect.top + frame.rect.height; ++y) {
            const auto* row = frame.picture.pixels.data() + y * kScreenWidth + frame.rect.left;
            p.pixels.insert(p.pixels.end(), row, row + frame.rect.width);
        }
        planned.push_back(std::move(p));
        return true;
    });
    planner.SetCompareWholePictures(whole);
    std::int64_t time = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_TRUE(planner.Add(pictures[i], time));
        // a refresh apart, or longer now and then; a picture repeated as
        // when nothing moved
        time += i % 37 == 0 ? 7 * step : step;
        if (i % 53 == 0) {
            time += step;
            EXPECT_TRUE(planner.Add(pictures[i], time));
        }
    }
    EXPECT_TRUE(planner.Finish(time + 300));
    return planned;
}

TEST(RecordedDamage, GifPlannerPlansTheFramesOfWholePictures) {
    for (const test::RecordedRun& run : test::RecordedRuns()) {
        SCOPED_TRACE(run.name);
        for (const int step : {100, 140, 300}) {
            const std::vector<Planned> fast = Plan(run.pictures, false, step);
            const std::vector<Planned> plain = Plan(run.pictures, true, step);
            ASSERT_EQ(fast.size(), plain.size()) << "step " << step;
            EXPECT_GT(plain.size(), run.pictures.size() / 4);
            for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(fast[i] == plain[i]) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace kivo
