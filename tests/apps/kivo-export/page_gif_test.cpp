// The page's GIF against kivo-export's: both decoded by giflib, frame for
// frame the same pictures and delays, for recorded animations and for the
// timing cases of the frame merging.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "apps/kivo-export/kivo_export_images.hpp"
#include "recording/recording_session.hpp"
#include "hosts/web/page_gif.hpp"
#include <fstream>

namespace kivo {
namespace {

struct ShownFrame {
    std::vector<std::uint8_t> rgb;  // the whole GIF as shown after the frame
    int delayCs = 0;
    bool operator==(const ShownFrame&) const = default;
};

struct Decoded {
    int width = 0, height = 0, loops = -1;
    std::vector<ShownFrame> frames;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int size) {
    auto* rest = static_cast<std::string*>(gif->UserData);
    const int n = std::min<int>(size, static_cast<int>(rest->size()));
    std::memcpy(out, rest->data(), static_cast<std::size_t>(n));
    rest->erase(0, static_cast<std::size_t>(n));
    return n;
}

Decoded Decode(std::string bytes) {
    Decoded out;
    int status = 0;
    GifFileType* gif = DGifOpen(&bytes, ReadBytes, &status);
    EXPECT_NE(gif, nullptr);
    if (!gif) return out;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(out.width * out.height * 3), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE) out.loops = 0;
        }
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
                const std::size_t at = static_cast<std::size_t>(
                    ((image.ImageDesc.Top + y) * out.width + image.ImageDesc.Left + x) * 3);
                canvas[at] = c.Red;
                canvas[at + 1] = c.Green;
                canvas[at + 2] = c.Blue;
            }
        }
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        out.frames.push_back({canvas, control.DelayTime});
    }
    DGifCloseFile(gif, &status);
    return out;
}

std::unique_ptr<GlyphFont> SourceFont() {
    auto font = std::make_unique<GlyphFont>();
    std::ifstream(std::string(KIVO_SOURCE_DIR) + "/data/font.dat", std::ios::binary)
        .read(reinterpret_cast<char*>(font->data()), kGlyphFontBytes);
    return font;
}

struct Shown {
    FrameBuffer picture;
    std::int64_t time;
};

std::string ExportGif(const std::vector<Shown>& pictures, std::int64_t end, int scale, bool fourByThree) {
    std::FILE* file = std::tmpfile();
    std::string error;
    exporter::GifWriter writer;
    EXPECT_TRUE(writer.Open(file, scale, fourByThree ? exporter::GifAspect::FourByThree : exporter::GifAspect::Square,
                            error));
    for (const Shown& shown : pictures) EXPECT_TRUE(writer.Add(shown.picture, shown.time, error)) << error;
    EXPECT_TRUE(writer.Finish(end, error)) << error;
    std::fflush(file);
    std::string bytes;
    std::rewind(file);
    char buffer[65536];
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
    ASSERT_FALSE(want.frames.empty());
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.loops, 0) << "loops for ever";
    ASSERT_EQ(got.frames.size(), want.frames.size());
    for (std::size_t i = 0; i < want.frames.size(); ++i) {
        EXPECT_EQ(got.frames[i].delayCs, want.frames[i].delayCs) << "frame " << i;
        EXPECT_TRUE(got.frames[i].rgb == want.frames[i].rgb) << "frame " << i << " differs";
    }
}

FrameBuffer Filled(std::uint8_t colour, int left = 0, int top = 0, int width = kScreenWidth, int height = kScreenHeight) {
    FrameBuffer frame;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) frame.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour;
    return frame;
}

TEST(PageGif, RecordedAnimationsAreKivoExportsInEveryShape) {
    struct Case {
        const char* pattern;
        std::vector<ScriptedKey> keys;
        int scale;
        bool fourByThree;
    };
    const std::vector<Case> cases = {
        {"531", {}, 2, true},
        {"97531", {{40, 'W'}, {41, 'W'}, {90, 'P'}, {120, '3'}, {150, '+'}}, 1, false},
        {"441", {{30, '-'}, {60, 'L'}}, 3, true},
        {"3", {}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        RecordingSession session;
        ASSERT_EQ(session.Prepare(RecordingSetup{c.pattern, {}, {}, {13}}), "");
        session.SetFont(SourceFont());
        session.SetKeys(c.keys);
        std::vector<Shown> pictures;
        session.onPresent = [&](const PresentedFrame& shown) { pictures.push_back({*shown.picture, shown.time}); };
        session.Record(RecordingLimit::Seconds(3));
        ExpectSameAsExport(pictures, session.EndTime(), c.scale, c.fourByThree);
    }
}

TEST(PageGif, FrameMergingAndLongDelaysAreKivoExports) {
    const FrameBuffer a = Filled(1), b = Filled(2, 10, 20, 30, 40), c = Filled(3, 300, 190, 20, 10);
    struct Case {
        const char* name;
        std::vector<Shown> pictures;
        std::int64_t end;
    };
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
    std::mt19937 random(7);
    std::vector<Shown> pictures;
    for (int i = 0; i < 3; ++i) {
        FrameBuffer noise;
        // few colours in long runs and many in short ones, so the table fills both ways
        for (std::size_t p = 0; p < kFrameBytes; ++p)
            noise.pixels[p] = static_cast<std::uint8_t>(i == 0 ? random() % 256 : (p / 7) % 5 + random() % 2);
        pictures.push_back({noise, i * 700});
    }
    ExpectSameAsExport(pictures, 2100, 4, true);
}

TEST(PageGif, NothingShownMakesNoFile) { EXPECT_EQ(PageGif(2, false, kTicksPerSecond).Finish(100), ""); }

}  // namespace
}  // namespace kivo
