// kivo-export's GIF writer and the page's on the same pictures: both decoded
// by giflib, frame for frame the same pictures and delays, for the timing
// cases of the frame merging and pictures that fill the code table. (The
// page's GIF of recorded animations is held against kivo-export's files
// beside the page's host.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "apps/kivo-export/kivo_export_images.hpp"
#include "hosts/recorder/recorder.hpp"
#include "hosts/web/page_gif.hpp"
#include "support/gif_decode.hpp"

namespace kivo {
namespace {

using test::Decode;
using test::Decoded;

// Each test builds a list of pictures with their start times and hands it to ExpectSameAsExport,
// which runs it through both writers with the same end, scale and shape. Both results come back as
// GIF bytes in memory, and the decoded frames are compared, so the two encodings may differ byte
// for byte.
struct Shown {
    FrameBuffer picture;
    // In ticks, 70 to a centisecond: 100 ticks are one refresh of 1/70 s, about 1.43 cs.
    std::int64_t time;
};

std::string ExportGif(const std::vector<Shown>& pictures, std::int64_t end, int scale, bool fourByThree) {
    std::FILE* file = std::tmpfile();
    std::string error;
    exporter::GifWriter writer;
    // EXPECT, not ASSERT, here and below: gtest's ASSERT macros return without a value, which a
    // function returning a string cannot do.
    EXPECT_TRUE(writer.Open(file, scale, fourByThree ? exporter::GifAspect::FourByThree : exporter::GifAspect::Square,
                            error));
    for (const Shown& shown : pictures) EXPECT_TRUE(writer.Add(shown.picture, shown.time, error)) << error;
    EXPECT_TRUE(writer.Finish(end, error)) << error;
    std::fflush(file);
    std::string bytes;
    std::rewind(file);
    char buffer[65536];
    // Appended by count, since GIF data holds zero bytes that would end a C string.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

std::string PageGifOf(const std::vector<Shown>& pictures, std::int64_t end, int scale, bool fourByThree) {
    PageGif gif(scale, fourByThree, kTicksPerSecond);
    for (const Shown& shown : pictures) gif.Add(shown.picture, shown.time);
    return gif.Finish(end);
}

void ExpectSameAsExport(const std::vector<Shown>& pictures, std::int64_t end, int scale, bool fourByThree) {
    const Decoded want = Decode(ExportGif(pictures, end, scale, fourByThree));
    const Decoded got = Decode(PageGifOf(pictures, end, scale, fourByThree));
    // Without this, two GIFs that both decoded to nothing could pass as alike.
    ASSERT_FALSE(want.frames.empty());
    ExpectShownAlike(got, want);
}

// Nothing is clipped, so the rectangle must lie within the screen; one too wide would run on into
// the next row.
FrameBuffer Filled(std::uint8_t colour, int left = 0, int top = 0, int width = kScreenWidth, int height = kScreenHeight) {
    FrameBuffer frame;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) frame.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
    return frame;
}

TEST(PageGif, FrameMergingAndLongDelaysAreKivoExports) {
    const FrameBuffer a = Filled(1), b = Filled(2, 10, 20, 30, 40), c = Filled(3, 300, 190, 20, 10);
    struct Case {
        const char* name;
        std::vector<Shown> pictures;
        std::int64_t end;
    };
    // Delays round to whole centiseconds: 175 ticks are 2.5 cs, 385 are 5.5 and 525 are 7.5, all
    // exact halves. The long still lasts 140000 cs, where the 16-bit delay field ends at 65535.
    const std::vector<Case> cases = {
        {"one picture, shown briefly", {{a, 0}}, 10},
        {"pictures 1/70 s apart merge", {{a, 0}, {b, 100}, {c, 200}, {a, 300}, {b, 400}}, 500},
        {"the same picture again is left out", {{a, 0}, {a, 300}, {b, 600}, {b, 900}}, 1200},
        {"a last picture too short to be shown", {{a, 0}, {b, 700}, {c, 1400}}, 1450},
        {"a still of more than the delay field holds", {{a, 0}, {b, 7000}}, 7000 + 70 * 140000},
        {"a late start", {{c, 123456}, {a, 130000}}, 140000},
        {"half a centisecond rounds up", {{a, 0}, {b, 175}, {c, 385}}, 525},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int scale : {1, 2})
            for (bool fourByThree : {false, true}) ExpectSameAsExport(c.pictures, c.end, scale, fourByThree);
    }
}

TEST(PageGif, NoisyPicturesFillTheCodeTableAndStartItAgain) {
    // The fixed seed and the plain remainders below give the same noise with every standard
    // library.
    std::mt19937 random(7);
    std::vector<Shown> pictures;
    for (int i = 0; i < 3; ++i) {
        FrameBuffer noise;
        // few colours in long runs and many in short ones, so the table fills both ways
        for (std::size_t p = 0; p < kFrameBytes; ++p)
            noise.pixels[p] = static_cast<std::uint8_t>(i == 0 ? random() % 256 : (p / 7) % 5 + random() % 2);
        // 700 ticks apart, so each picture has 10 cs and none is short enough to merge.
        pictures.push_back({noise, i * 700});
    }
    ExpectSameAsExport(pictures, 2100, 4, true);
}

}  // namespace
}  // namespace kivo
