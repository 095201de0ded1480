// The pictures with the hands and the juggler: drawn under everything the
// plain picture shows, hidden and shown again by J, and never anything else.
#include <algorithm>

#include "gfx/figure.hpp"
#include "support/export_rig.hpp"

namespace kivo::test {
namespace {

struct Shown {
    std::uint32_t frame;
    FrameBuffer picture;
};

std::vector<Shown> Pictures(const std::string& pattern, Notation notation, FigureChoice figure,
                            const std::vector<ScriptedKey>& keys, std::uint64_t frames) {
    RecorderPlatform recorder;
    Program program(recorder);
    RecordingSetup setup;
    setup.pattern = pattern;
    setup.notation = notation;
    EXPECT_TRUE(PrepareRecording(program, recorder, setup).empty());
    program.glyphFont = std::make_unique<GlyphFont>();
    const std::vector<std::uint8_t> font = DistinctColourFont();
    std::copy(font.begin(), font.end(), program.glyphFont->begin());
    program.hands.choice = figure;
    recorder.SetKeyScript(keys);
    std::vector<Shown> shown;
    recorder.onPresent = [&](const PresentedFrame& f) { shown.push_back({f.frame, *f.picture}); };
    RecordingLimit limit;
    limit.frames = frames;
    RecordAnimation(program, recorder, limit);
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
        ASSERT_EQ(plain.size(), hands.size());
        ASSERT_EQ(plain.size(), juggler.size());
        std::size_t skin = 0, shirt = 0;
        for (std::size_t n = 1; n < plain.size(); ++n) {
            for (std::size_t p = 0; p < kFrameBytes; ++p) {
                const std::uint8_t seen = plain[n].picture.pixels[p];
                if (seen == 0) continue;
                ASSERT_EQ(hands[n].picture.pixels[p], seen) << "frame " << plain[n].frame << " pixel " << p;
                ASSERT_EQ(juggler[n].picture.pixels[p], seen) << "frame " << plain[n].frame << " pixel " << p;
            }
            // the hands alone draw no shirt; both draw skin
            EXPECT_EQ(Count(hands[n].picture, kShirtColour), Count(plain[n].picture, kShirtColour));
            EXPECT_GT(Count(hands[n].picture, kSkinColour), Count(plain[n].picture, kSkinColour));
            skin += Count(juggler[n].picture, kSkinColour);
            shirt += Count(juggler[n].picture, kShirtColour);
        }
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
    for (std::size_t n = 0; n < plain.size(); ++n) EXPECT_EQ(plain[n].picture.pixels, keyed[n].picture.pixels);
}

}  // namespace
}  // namespace kivo::test
