// The GIF frame planner: which presented pictures become GIF frames, and for
// how many centiseconds each is shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/gif_frame_planner.hpp"
#include "hosts/recorder/recorder.hpp"

namespace kivo {
namespace {

// the recorder's clock, which kivo-export and the page record on
constexpr std::int64_t kTicksPerCs = kTicksPerSecond / 100;

// A picture is told by the colour of one pixel in its middle.
constexpr std::size_t kMark = kScreenWidth * 100 + 160;

// One call of Add. No duration is stored, because a picture lasts until the next one is presented
// or until the end given to Finish.
struct Shown {
    std::uint8_t picture;
    std::int64_t time;  // clock ticks
};

struct Planned {
    std::uint8_t picture;
    int delayCs;
    bool continuation;
    // Lets EXPECT_EQ compare whole vectors, so a missing, extra or misplaced frame fails as well
    // as a wrong delay.
    bool operator==(const Planned&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Planned& p) {
    // The picture is widened to int because a uint8_t would be streamed as a character.
    return out << "{picture " << int{p.picture} << ", " << p.delayCs << " cs" << (p.continuation ? ", continues" : "")
               << "}";
}

// The frames planned for the pictures, each drawn into the same buffer as a
// frame loop does, so that the planner must keep its own copies.
std::vector<Planned> Plan(const std::vector<Shown>& shown, std::int64_t end, std::int64_t ticksPerSecond) {
    std::vector<Planned> frames;
    // The mark is copied out during the call, so the result does not depend on how long the
    // frame's picture stays valid afterwards.
    GifFramePlanner planner(ticksPerSecond, [&](const GifFrame& frame) {
        frames.push_back({frame.picture.pixels[kMark], frame.delayCs, frame.kind == GifFrameKind::Continuation});
        // True tells the planner that the frame was taken; false would end the plan, as the last
        // test shows.
        return true;
    });
    FrameBuffer picture;
    for (const Shown& s : shown) {
        picture.pixels[kMark] = s.picture;
        EXPECT_TRUE(planner.Add(picture, s.time));
    }
    EXPECT_TRUE(planner.Finish(end));
    return frames;
}

TEST(GifFramePlanner, FramesAndDelays) {
    struct Case {
        const char* name;
        std::vector<Shown> shown;
        std::int64_t end;
        std::vector<Planned> want;
        // Comes last so that a case can leave it out and get the recorder's rate. At 1000 ticks a
        // second, 20 and 45 ticks round to 2 and 5 cs; at the recorder's rate they would be 0 and
        // 1.
        std::int64_t ticksPerSecond = kTicksPerSecond;
    };
    // The expected delays rest on 70 ticks to a centisecond, as 7000 ticks give 100 cs. Starts are
    // rounded first and subtracted afterwards: 175, 384 and 525 ticks are 2.5, 5.49 and 7.5 cs,
    // rounded to 3, 5 and 8, hence delays of 3, 2 and 3. In the merging case the starts round to
    // 0, 1, 2, 3 and 4; those at 1 and 3 come less than 2 cs after the kept ones at 0 and 2, so
    // pictures 2 and 4 drop out.
    const std::vector<Case> cases = {
        {"one picture, shown briefly, gets the shortest delay", {{1, 0}}, 10, {{1, 2, false}}},
        {"times count from the first picture, not from 0",
         {{1, 35}, {2, 140}},
         315,
         {{1, 2, false}, {2, 2, false}}},
        {"pictures under 2 cs after the one kept are merged into it",
         {{1, 0}, {2, 100}, {3, 140}, {4, 210}, {5, 300}},
         420,
         {{1, 2, false}, {3, 2, false}, {5, 2, false}}},
        {"an unchanged picture is left out and the one before stays",
         {{1, 0}, {1, 300}, {2, 600}, {2, 900}},
         1200,
         {{1, 9, false}, {2, 8, false}}},
        {"a last picture too short to be shown: the one before stays to the end",
         {{1, 0}, {2, 700}, {3, 1400}},
         1450,
         {{1, 10, false}, {2, 11, false}}},
        {"a last picture of exactly 2 cs is shown",
         {{1, 0}, {2, 700}, {3, 1400}},
         1540,
         {{1, 10, false}, {2, 10, false}, {3, 2, false}}},
        {"starts round to the nearest centisecond, halves up; the error is not carried",
         {{1, 0}, {2, 175}, {3, 384}},
         525,
         {{1, 3, false}, {2, 2, false}, {3, 3, false}}},
        {"a delay the 16-bit field holds stays whole",
         {{1, 0}, {2, 7000}},
         7000 + 65535 * kTicksPerCs,
         {{1, 100, false}, {2, 65535, false}}},
        {"a longer delay goes on in continuations of 60000 cs and the rest",
         {{1, 0}, {2, 7000}},
         7000 + 140000 * kTicksPerCs,
         {{1, 100, false}, {2, 60000, false}, {2, 60000, true}, {2, 20000, true}}},
        {"one cs over the field",
         {{1, 0}},
         65536 * kTicksPerCs,
         {{1, 60000, false}, {1, 5536, true}}},
        {"a long still before the last picture is split too",
         {{1, 0}, {2, 70000 * kTicksPerCs}},
         70010 * kTicksPerCs,
         {{1, 60000, false}, {1, 10000, true}, {2, 10, false}}},
        {"another clock's ticks are read at its rate (these would merge at the recorder's)",
         {{1, 0}, {2, 20}, {3, 45}},
         100,
         {{1, 2, false}, {2, 3, false}, {3, 5, false}},
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plan(c.shown, c.end, c.ticksPerSecond), c.want);
    }
}

TEST(GifFramePlanner, NothingShownHandsOnNothing) {
    int handed = 0;
    GifFramePlanner planner(kTicksPerSecond, [&](const GifFrame&) {
        ++handed;
        return true;
    });
    EXPECT_FALSE(planner.AnyPicture());
    // Finishing an empty plan counts as success, not as a failed frame.
    EXPECT_TRUE(planner.Finish(700));
    EXPECT_EQ(handed, 0);
}

// The callback refuses the first continuation, and the planner must pass that on from the Add that
// caused it and from every later call here.
TEST(GifFramePlanner, AFailedFrameEndsThePlan) {
    // the writer fails on the first continuation of a long still
    std::vector<GifFrameKind> handed;
    GifFramePlanner planner(kTicksPerSecond, [&](const GifFrame& frame) {
        handed.push_back(frame.kind);
        return frame.kind != GifFrameKind::Continuation;
    });
    FrameBuffer a, b, c;
    b.pixels[kMark] = 2;
    c.pixels[kMark] = 3;
    EXPECT_TRUE(planner.Add(a, 0));
    EXPECT_TRUE(planner.Add(b, 100 * kTicksPerCs));
    // Still succeeds although b has been up for 69900 cs, more than one delay holds. b's frames
    // cannot be settled yet: if c proved too short to be shown, its time would go to b.
    EXPECT_TRUE(planner.Add(c, 70000 * kTicksPerCs));
    // c has now lasted 100 cs and is sure to stay, so b's still is handed on as 60000 cs and a
    // continuation of 9900 cs, which the callback refuses.
    EXPECT_FALSE(planner.Add(a, 70100 * kTicksPerCs)) << "b's still needs a continuation";
    EXPECT_FALSE(planner.Add(b, 70200 * kTicksPerCs));
    EXPECT_FALSE(planner.Finish(70300 * kTicksPerCs));
    // The two pictures are a and b; c is never handed on, as the refused continuation came before
    // it.
    EXPECT_EQ(handed, (std::vector<GifFrameKind>{GifFrameKind::Picture, GifFrameKind::Picture,
                                                 GifFrameKind::Continuation}))
        << "nothing more is handed on after the failure";
}

}  // namespace
}  // namespace kivo
