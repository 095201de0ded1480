// The pictures that kivo-export writes, decoded with libpng and giflib and
// compared with the frame buffers that the core presented on the recorder.
#include <csetjmp>
#include <cstring>

#include <gif_lib.h>
#include <png.h>

#include "support/export_rig.hpp"
#include "gfx/palette.hpp"

namespace kivo::test {
namespace {

struct DecodedPng {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;
};

struct PngReadJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadJob() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

bool ReadPngRows(PngReadJob& job, DecodedPng& out) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.file);
    png_read_info(job.png, job.info);  // no transforms: the stored indices as they are
    out.width = png_get_image_width(job.png, job.info);
    out.height = png_get_image_height(job.png, job.info);
    out.bitDepth = png_get_bit_depth(job.png, job.info);
    out.colourType = png_get_color_type(job.png, job.info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(job.png, job.info, &palette, &entries) & PNG_INFO_PLTE)
        for (int i = 0; i < entries; ++i) out.palette.push_back(Rgb{palette[i].red, palette[i].green, palette[i].blue});
    if (out.bitDepth != 8 || out.width > 4096 || out.height > 4096) return false;
    out.indices.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::uint32_t y = 0; y < out.height; ++y) png_read_row(job.png, out.indices.data() + y * out.width, nullptr);
    png_read_end(job.png, nullptr);
    return true;
}

DecodedPng DecodePng(const std::string& path) {
    DecodedPng out;
    PngReadJob job;
    job.file = std::fopen(path.c_str(), "rb");
    if (!job.file) return out;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    job.info = png_create_info_struct(job.png);
    out.ok = ReadPngRows(job, out);
    return out;
}

bool SameColours(const std::vector<Rgb>& colours) {
    if (colours.size() != 256) return false;
    for (std::size_t i = 0; i < 256; ++i)
        if (colours[i].r != VgaPalette[i].r || colours[i].g != VgaPalette[i].g || colours[i].b != VgaPalette[i].b)
            return false;
    return true;
}

std::string FrameName(std::uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    return name;
}

// Several speeds and frame delays: a divisor of 1 (a picture every 1.43 cs),
// delays of 10 and 20 ms, then back up to a divisor of 4; dots and a wider
// picture on the way.
const std::vector<std::pair<std::uint32_t, char>> kKeyScript = {
    {150, '-'}, {180, '-'}, {181, '-'}, {200, 'P'}, {230, '+'}, {231, '+'},
    {232, '+'}, {260, 'W'}, {261, 'W'}, {290, '+'}, {291, '+'}};
constexpr std::uint32_t kFrames = 330;

std::vector<ScriptedKey> SpeedKeys() {
    std::vector<ScriptedKey> keys;
    for (const auto& [frame, key] : kKeyScript) keys.push_back(ScriptedKey{frame, static_cast<std::uint8_t>(key)});
    return keys;
}

std::string SpeedKeyList() {
    std::string list;
    for (const auto& [frame, key] : kKeyScript) list += (list.empty() ? "" : ",") + std::to_string(frame) + ":" + key;
    return list;
}

using PicturesTest = ExportRig;

TEST_F(PicturesTest, PngFramesAreThePresentedFrameBuffers) {
    const Run run = Export({"531", "--keys", SpeedKeyList(), "--frames", std::to_string(kFrames), "--png-dir", "frames",
                            "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Reference ref = Record({"531", {}, {}, {13}}, SpeedKeys(), RecordingLimit{kFrames, 0}, font);
    ASSERT_GT(ref.shown.size(), 100u);

    std::vector<std::string> expected;
    for (const Reference::Shown& shown : ref.shown) expected.push_back(FrameName(shown.frame));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Listing(dir + "/frames"), expected);
    EXPECT_EQ(expected.front(), "frame-000002.png");

    std::size_t differing = 0;
    for (const Reference::Shown& shown : ref.shown) {
        const DecodedPng png = DecodePng(dir + "/frames/" + FrameName(shown.frame));
        ASSERT_TRUE(png.ok) << shown.frame;
        EXPECT_EQ(png.width, 320u);
        EXPECT_EQ(png.height, 200u);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_TRUE(SameColours(png.palette)) << shown.frame;
        if (!std::equal(png.indices.begin(), png.indices.end(), shown.picture.pixels.begin())) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // the pictures are no blank screens: balls, lines and the ticker are there
    EXPECT_GT(std::count_if(ref.shown.back().picture.pixels.begin(), ref.shown.back().picture.pixels.end(),
                            [](std::uint8_t p) { return p != 0; }),
              500);
}

// Each GIF frame, as a viewer composes it, is a presented picture enlarged
// with crisp pixels, starting within half a centisecond of when the window
// showed it; delays are at least 2 cs and add up to the real time.
TEST_F(PicturesTest, GifPlaysThePresentedPicturesAtTheRealSpeed) {
    const Reference ref = Record({"531", {}, {}, {13}}, SpeedKeys(), RecordingLimit{kFrames, 0}, font);
    ASSERT_GT(ref.shown.size(), 100u);
    const std::int64_t t0 = ref.shown.front().time;
    const double realTotalCs = static_cast<double>(ref.endClock + kTicksPerRefresh - t0) / 70.0;

    // square pixels at three sizes, and the window's 4:3 shape at two
    for (const auto& [scale, fourByThree] : std::vector<std::pair<int, bool>>{
             {1, false}, {2, false}, {3, false}, {1, true}, {2, true}}) {
        SCOPED_TRACE(std::to_string(scale) + (fourByThree ? " 4:3" : ""));
        std::vector<std::string> args = {"531", "--keys", SpeedKeyList(), "--frames", std::to_string(kFrames), "-o",
                                         "a.gif", "--font", fontPath};
        if (scale != 2) args.insert(args.end(), {"--scale", std::to_string(scale)});
        if (fourByThree) args.insert(args.end(), {"--aspect", "4:3"});
        const Run run = Export(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        int status = 0;
        GifFileType* gif = DGifOpenFileName((dir + "/a.gif").c_str(), &status);
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        const int width = 320 * scale;
        const int height = (fourByThree ? 240 : 200) * scale;
        // the picture row that each GIF row shows: the nearest one above
        auto pictureRow = [&](int gifRow) { return gifRow * 200 / height; };
        EXPECT_EQ(gif->SWidth, width);
        EXPECT_EQ(gif->SHeight, height);
        ASSERT_NE(gif->SColorMap, nullptr);
        std::vector<Rgb> colours;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            colours.push_back(Rgb{c.Red, c.Green, c.Blue});
        }
        EXPECT_TRUE(SameColours(colours));

        // the loop block comes before the first picture
        bool loops = false;
        const SavedImage& first = gif->SavedImages[0];
        for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = first.ExtensionBlocks[e];
            const ExtensionBlock& next = first.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1 &&
                next.Bytes[1] == 0 && next.Bytes[2] == 0)
                loops = true;
        }
        EXPECT_TRUE(loops);

        std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * height, 0);
        std::int64_t startCs = 0;
        std::size_t k = 0;  // the presented picture the GIF has reached
        std::vector<std::size_t> matched;
        std::vector<std::int64_t> starts;
        int notCrisp = 0, wrongPicture = 0, shortDelays = 0;
        ASSERT_GT(gif->ImageCount, 40);
        for (int j = 0; j < gif->ImageCount; ++j) {
            const SavedImage& image = gif->SavedImages[j];
            const GifImageDesc& d = image.ImageDesc;
            ASSERT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= width && d.Top + d.Height <= height);
            if (j == 0) {
                EXPECT_TRUE(d.Left == 0 && d.Top == 0 && d.Width == width && d.Height == height);
            }
            for (int y = 0; y < d.Height; ++y)
                std::memcpy(&canvas[static_cast<std::size_t>((d.Top + y) * width + d.Left)],
                            image.RasterBits + static_cast<std::size_t>(y * d.Width), static_cast<std::size_t>(d.Width));
            GraphicsControlBlock control{};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, j, &control), GIF_OK);
            EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
            EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
            if (control.DelayTime < 2) ++shortDelays;

            FrameBuffer shown;
            std::vector<int> rowsOf(200, 0);
            for (int r = 0; r < height; ++r) {
                const int y = pictureRow(r);
                ++rowsOf[static_cast<std::size_t>(y)];
                for (int x = 0; x < 320; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * 320 + x);
                    const std::uint8_t p = canvas[static_cast<std::size_t>(r * width + x * scale)];
                    if (rowsOf[static_cast<std::size_t>(y)] == 1) shown.pixels[at] = p;
                    else if (shown.pixels[at] != p) ++notCrisp;
                    for (int dx = 1; dx < scale; ++dx)
                        if (canvas[static_cast<std::size_t>(r * width + x * scale + dx)] != p) ++notCrisp;
                }
            }
            // every picture row is repeated as often as the others, give or take one
            if (j == 0) {
                const auto [fewest, most] = std::minmax_element(rowsOf.begin(), rowsOf.end());
                EXPECT_GE(*fewest, height / 200);
                EXPECT_LE(*most, (height + 199) / 200);
            }
            // the presented picture on screen at this GIF frame's start, give or take half a centisecond
            bool found = false;
            for (std::size_t m = k; m < ref.shown.size() && !found; ++m) {
                const double at = static_cast<double>(ref.shown[m].time - t0) / 70.0;
                if (at > static_cast<double>(startCs) + 0.5) break;
                if (at >= static_cast<double>(startCs) - 0.5 && shown.pixels == ref.shown[m].picture.pixels) {
                    found = true;
                    k = m + 1;
                    matched.push_back(m);
                    starts.push_back(startCs);
                }
            }
            if (!found) ++wrongPicture;
            startCs += control.DelayTime;
        }
        // no picture is left out that could have had its 2 cs: the next GIF
        // frame comes no later than the first new picture 1.5 cs on, rounded
        int lateFrames = 0;
        for (std::size_t j = 0; j + 1 < matched.size(); ++j) {
            for (std::size_t m = matched[j] + 1; m < ref.shown.size(); ++m) {
                const double at = static_cast<double>(ref.shown[m].time - t0) / 70.0;
                if (at < static_cast<double>(starts[j]) + 1.5) continue;
                if (ref.shown[m].picture.pixels == ref.shown[matched[j]].picture.pixels) continue;
                if (static_cast<double>(starts[j + 1]) > at + 0.5 + 1e-9) ++lateFrames;
                break;
            }
        }
        EXPECT_EQ(lateFrames, 0);
        EXPECT_EQ(notCrisp, 0);
        EXPECT_EQ(wrongPicture, 0);
        EXPECT_EQ(shortDelays, 0);
        EXPECT_LE(std::abs(static_cast<double>(startCs) - realTotalCs), 1.0)
            << startCs << " cs of GIF for " << realTotalCs << " cs of animation";
        DGifCloseFile(gif, &status);
    }
}

// Without --frames or --seconds the GIF lasts 10 seconds of animation.
TEST_F(PicturesTest, TheDefaultIsTenSeconds) {
    const Run run = Export({"3", "-o", "a.gif", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int status = 0;
    GifFileType* gif = DGifOpenFileName((dir + "/a.gif").c_str(), &status);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    int total = 0;
    for (int j = 0; j < gif->ImageCount; ++j) {
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, j, &control);
        total += control.DelayTime;
    }
    DGifCloseFile(gif, &status);
    // the clock stops at the first frame that reaches ten seconds; a tone may
    // have carried it a little beyond
    EXPECT_GE(total, 1000);
    EXPECT_LE(total, 1003);
}

}  // namespace
}  // namespace kivo::test
