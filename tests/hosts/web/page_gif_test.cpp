// The page's GIF of recorded animations against the files kivo-export writes
// for the same pattern, keys, length, scale and shape: both decoded by
// giflib, frame for frame the same pictures and delays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/web/page_gif.hpp"
#include "recording/recording_session.hpp"
#include "support/export_rig.hpp"
#include "support/gif_decode.hpp"

namespace kivo {
namespace {

using test::Decode;
using test::Decoded;
using PageGifTest = test::ExportRig;

TEST_F(PageGifTest, RecordedAnimationsAreKivoExportsInEveryShape) {
    struct Case {
        const char* pattern;
        // A key is a time and a character: {40, 'W'} here is "40:W" in keyList, so a change to one
        // needs the same change in the other.
        std::vector<ScriptedKey> keys;
        const char* keyList;  // the same keys as kivo-export's --keys
        int scale;
        bool fourByThree;
    };
    const std::vector<Case> cases = {
        {"531", {}, "", 2, true},
        {"97531", {{40, 'W'}, {41, 'W'}, {90, 'P'}, {120, '3'}, {150, '+'}}, "40:W,41:W,90:P,120:3,150:+", 1, false},
        {"441", {{30, '-'}, {60, 'L'}}, "30:-,60:L", 3, true},
        {"3", {}, "", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        RecordingSession session;
        ASSERT_EQ(session.Prepare(RecordingSetup{c.pattern, {}, {}, {13}}), "");
        // The session takes the font over by move, so each case fills a fresh copy from the
        // fixture's bytes.
        auto glyphs = std::make_unique<GlyphFont>();
        std::copy(font.begin(), font.end(), glyphs->begin());
        session.SetFont(std::move(glyphs));
        session.SetKeys(c.keys);
        PageGif page(c.scale, c.fourByThree, kTicksPerSecond);
        // Set before Record, which drives it; it holds page by reference, so page has to outlive
        // the recording.
        session.onPresent = [&](const PresentedFrame& shown) { page.Add(*shown.picture, shown.time); };
        session.Record(RecordingLimit::Seconds(3));
        // Add is told only when a picture appears, so the session's end time is passed here to
        // close the last one.
        const Decoded got = Decode(page.Finish(session.EndTime()));

        // The 3 seconds repeat the limit given to Record above; the first case becomes --scale 2
        // --aspect 4:3.
        std::vector<std::string> args = {c.pattern, "--seconds", "3", "--scale", std::to_string(c.scale),
                                         "--aspect", c.fourByThree ? "4:3" : "1:1", "--font", fontPath, "-o", "export.gif"};
        if (*c.keyList) args.insert(args.end(), {"--keys", c.keyList});
        const Run run = Export(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Decoded want = Decode(test::ReadText(dir + "/export.gif"));

        // Without this floor, two empty or very short decodes could agree and the comparison would
        // prove little.
        ASSERT_GT(want.frames.size(), 20u);
        ExpectShownAlike(got, want);
    }
}

// Finish without any Add gives an empty string, even with an end time of 100.
TEST(PageGif, NothingShownMakesNoFile) { EXPECT_EQ(PageGif(2, false, kTicksPerSecond).Finish(100), ""); }

}  // namespace
}  // namespace kivo
