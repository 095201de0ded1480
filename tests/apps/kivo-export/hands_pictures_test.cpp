// The pictures with the hands and the juggler: drawn under everything the
// plain picture shows, hidden and shown again by J, and never anything else.
#include <algorithm>

#include "gfx/figure.hpp"
#include "support/export_rig.hpp"
#include "support/recorded_runs.hpp"

namespace kivo::test {
namespace {

// Records whole runs of the exporter in memory and compares their pictures pixel by pixel, to show
// what the drawn figure may and may not change. One helper makes a run for a pattern, figure
// choice and key script and returns a copy of every presented picture with its frame number. The
// first three tests pair a plain run with one that differs in figure or keys, matching pictures by
// index, so they first require equal counts. The last test instead compares neighbouring pictures
// within one run against the damage recorded with them.
struct Shown {
    std::uint32_t frame;
    FrameBuffer picture;
};

std::vector<Shown> Pictures(const std::string& pattern, Notation notation, FigureChoice figure,
                            const std::vector<ScriptedKey>& keys, std::uint64_t frames) {
    RecordingSession session;
    RecordingSetup setup;
    setup.pattern = pattern;
    setup.notation = notation;
    setup.figure = figure;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; a failed preparation is reported and the run still goes on.
    EXPECT_TRUE(session.Prepare(setup).empty());
    auto glyphs = std::make_unique<GlyphFont>();
    const std::vector<std::uint8_t> font = DistinctColourFont();
    // The copy has no bound of its own: the glyph buffer must be at least as long as the font
    // bytes.
    std::copy(font.begin(), font.end(), glyphs->begin());
    session.SetFont(std::move(glyphs));
    session.SetKeys(keys);
    std::vector<Shown> shown;
    // Must be set before Record, which delivers the pictures. Each one is copied, so later drawing
    // cannot alter those already collected.
    session.onPresent = [&](const PresentedFrame& f) { shown.push_back({f.frame, *f.picture}); };
    RecordingLimit limit;
    limit.frames = frames;
    session.Record(limit);
    return shown;
}

std::size_t Count(const FrameBuffer& picture, std::uint8_t colour) {
    return static_cast<std::size_t>(std::count(picture.pixels.begin(), picture.pixels.end(), colour));
}

struct Case {
    std::string pattern;
    Notation notation;
};

const std::vector<Case> kCases = {{"531", Notation::Own},
                                  {"97531", Notation::Own},
                                  {"(4,2x)*", Notation::Standard},
                                  {"[43]14", Notation::Standard}};

TEST(HandsPictures, FigureLiesUnderEverythingThePlainPictureShows) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        const std::vector<Shown> plain = Pictures(c.pattern, c.notation, {}, {}, 600);
        const std::vector<Shown> hands = Pictures(c.pattern, c.notation, {true, false}, {}, 600);
        const std::vector<Shown> juggler = Pictures(c.pattern, c.notation, {true, true}, {}, 600);
        // Fatal, because the loops below index all three runs with the same n.
        ASSERT_EQ(plain.size(), hands.size());
        ASSERT_EQ(plain.size(), juggler.size());
        std::size_t skin = 0, shirt = 0;
        // Starts at the second picture; the first is not compared.
        for (std::size_t n = 1; n < plain.size(); ++n) {
            for (std::size_t p = 0; p < kFrameBytes; ++p) {
                const std::uint8_t seen = plain[n].picture.pixels[p];
                // Colour 0 in the plain picture is where the figure may appear. Any other colour
                // must survive unchanged, so a ball or text pixel of 7 has to be 7 in both other
                // runs.
                if (seen == 0) continue;
                ASSERT_EQ(hands[n].picture.pixels[p], seen) << "frame " << plain[n].frame << " pixel " << p;
                ASSERT_EQ(juggler[n].picture.pixels[p], seen) << "frame " << plain[n].frame << " pixel " << p;
            }
            // the hands alone draw no shirt; both draw skin
            EXPECT_EQ(Count(hands[n].picture, kShirtColour), Count(plain[n].picture, kShirtColour));
            // As the plain picture's non-zero pixels are already known to be kept, the additional
            // skin can lie only where the plain picture had 0.
            EXPECT_GT(Count(hands[n].picture, kSkinColour), Count(plain[n].picture, kSkinColour));
            skin += Count(juggler[n].picture, kSkinColour);
            shirt += Count(juggler[n].picture, kShirtColour);
        }
        // These totals cover the pattern's whole run, so the juggler need not show both colours in
        // each picture.
        EXPECT_GT(skin, 0u);
        EXPECT_GT(shirt, 0u);
    }
}

TEST(HandsPictures, TheKeyHidesThemAndShowsThemAgain) {
    const std::vector<Shown> plain = Pictures("531", Notation::Own, {}, {}, 500);
    // hidden from frame 10 to frame 300
    const std::vector<Shown> toggled =
        Pictures("531", Notation::Own, {true, true}, {{10, 'J'}, {300, 'j'}}, 500);
    ASSERT_EQ(plain.size(), toggled.size());
    for (std::size_t n = 0; n < plain.size(); ++n) {
        // The bounds below are frame numbers, not positions in the vector. Frame 11 must still
        // differ from the plain run, 12 to 300 must match it, and 301 must differ again; frames up
        // to 2 are not judged either way.
        const std::uint32_t frame = plain[n].frame;
        // a picture shows the frame before it: hidden from frame 12 to 300
        const bool hidden = frame >= 12 && frame <= 300;
        if (hidden) {
            EXPECT_EQ(plain[n].picture.pixels, toggled[n].picture.pixels) << "frame " << frame;
        } else if (frame > 2) {
            EXPECT_NE(plain[n].picture.pixels, toggled[n].picture.pixels) << "frame " << frame;
        }
    }
}

// Without the options J is a key like any unused one: the pictures are the same.
TEST(HandsPictures, WithoutTheOptionsTheKeyDoesNothing) {
    const std::vector<Shown> plain = Pictures("97531", Notation::Own, {}, {}, 300);
    const std::vector<Shown> keyed = Pictures("97531", Notation::Own, {}, {{5, 'J'}, {100, 'j'}}, 300);
    ASSERT_EQ(plain.size(), keyed.size());
    // If J had an effect here, it would show between the two presses, at frames 5 and 100.
    for (std::size_t n = 0; n < plain.size(); ++n) EXPECT_EQ(plain[n].picture.pixels, keyed[n].picture.pixels);
}

// The figure is drawn through the frame's primitives: the damage they leave
// holds every pixel that changed from one presented picture to the next.
TEST(HandsPictures, TheDamageHoldsEveryChange) {
    // The two presses of J make the whole figure vanish and return mid-run, so the damage has to
    // cover its removal as well as its movement.
    const std::vector<ScriptedKey> keys = {{80, '+'}, {160, 'P'}, {220, 'W'}, {280, 'J'}, {330, 'J'}, {400, 'Q'}};
    const std::vector<std::vector<FrameBuffer>> runs = {
        RecordedPictures("97531", keys, 500, Notation::Own, {true, true}),
        RecordedPictures("[43]14", {}, 500, Notation::Standard, {true, false}),
    };
    for (const std::vector<FrameBuffer>& pictures : runs) {
        // Keeps the loop below from passing on a run with few or no pictures.
        ASSERT_GT(pictures.size(), 100u);
        for (std::size_t i = 1; i < pictures.size(); ++i) {
            const FrameBuffer& before = pictures[i - 1];
            const FrameBuffer& now = pictures[i];
            // The spans can be held against the previous picture only if they are counted from
            // that picture, so this is checked first.
            ASSERT_TRUE(DamageFollows(now, before.damage.picture)) << "picture " << i;
            const RowSpans damage = ChangedSpans(now);
            for (int y = 0; y < kScreenHeight; ++y) {
                const auto row = static_cast<std::size_t>(y);
                for (int x = 0; x < kScreenWidth; ++x) {
                    // Left is inside the span and right is outside: with left 10 and right 14,
                    // columns 10 to 13 are skipped while 9 and 14 are checked. Where left equals
                    // right the entire row must be unchanged. Damage wider than the real change
                    // passes.
                    if (x >= damage.left[row] && x < damage.right[row]) continue;
                    const std::size_t at = row * kScreenWidth + static_cast<std::size_t>(x);
                    ASSERT_EQ(before.pixels[at], now.pixels[at]) << "picture " << i << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kivo::test
