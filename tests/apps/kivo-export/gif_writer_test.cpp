// The GIF writer on its own: a picture shown longer than the 16-bit delay
// goes on in frames that repeat its top-left pixel, and frames handed to the
// encoding threads in runs come out whole and in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "apps/kivo-export/kivo_export_images.hpp"

namespace kivo::exporter {
namespace {

constexpr std::int64_t kTicksPerCs = 70;

struct Image {
    int left, top, width, height, delayCs;
    std::vector<std::uint8_t> pixels;
};

// Writes the pictures (each shown from its time) to a GIF at scale 2 and
// decodes it again.
std::vector<Image> WriteAndRead(const std::vector<std::pair<FrameBuffer, std::int64_t>>& shown, std::int64_t end) {
    std::vector<Image> images;
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return images;
    {
        GifWriter writer;
        std::string error;
        EXPECT_TRUE(writer.Open(file, 2, error)) << error;
        for (const auto& [picture, time] : shown) EXPECT_TRUE(writer.Add(picture, time, error)) << error;
        EXPECT_TRUE(writer.Finish(end, error)) << error;
    }
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    std::fclose(file);

    struct Reader {
        const std::string* bytes;
        std::size_t at = 0;
    } reader{&bytes};
    int status = 0;
    GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* out, int length) {
        auto* r = static_cast<Reader*>(g->UserData);
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), r->bytes->size() - r->at));
        std::copy_n(r->bytes->data() + r->at, n, out);
        r->at += static_cast<std::size_t>(n);
        return n;
    }, &status);
    EXPECT_NE(gif, nullptr);
    if (!gif) return images;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& d = saved.ImageDesc;
        images.push_back(Image{d.Left, d.Top, d.Width, d.Height, control.DelayTime,
                               std::vector<std::uint8_t>(saved.RasterBits, saved.RasterBits + d.Width * d.Height)});
    }
    DGifCloseFile(gif, &status);
    return images;
}

TEST(GifWriter, ALongShowingGoesOnInFramesOfItsTopLeftPixel) {
    FrameBuffer first;
    first.pixels[0] = 14;
    first.pixels[1] = 3;  // beside the corner: not repeated
    FrameBuffer second = first;
    second.pixels[kScreenWidth * 100 + 160] = 9;  // its frame holds this pixel alone
    // the second picture from 1 s to 800 s: 60000 cs in its own frame, the
    // other 19900 in a frame of the picture's top-left pixel
    const std::vector<Image> images = WriteAndRead({{first, 0}, {second, 100 * kTicksPerCs}}, 80000 * kTicksPerCs);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width, 640);
    EXPECT_EQ(images[0].delayCs, 100);
    const Image& changed = images[1];
    EXPECT_EQ(changed.left, 320);
    EXPECT_EQ(changed.top, 200);
    EXPECT_EQ(changed.delayCs, 60000);
    EXPECT_EQ(changed.pixels, (std::vector<std::uint8_t>{9, 9, 9, 9}));
    const Image& rest = images[2];
    EXPECT_EQ(rest.left, 0);
    EXPECT_EQ(rest.top, 0);
    EXPECT_EQ(rest.width, 2);
    EXPECT_EQ(rest.height, 2);
    EXPECT_EQ(rest.delayCs, 19900);
    EXPECT_EQ(rest.pixels, (std::vector<std::uint8_t>{14, 14, 14, 14}));
}

TEST(GifWriter, ManyFramesComeOutInOrderWithTheirRectangles) {
    // a dot that moves one column every 3 cs, over more frames than a run holds
    std::vector<std::pair<FrameBuffer, std::int64_t>> shown;
    constexpr int kFrames = 300;
    for (int i = 0; i < kFrames; ++i) {
        FrameBuffer picture;
        picture.pixels[static_cast<std::size_t>(kScreenWidth * 50 + i)] = 15;
        shown.emplace_back(picture, static_cast<std::int64_t>(i) * 3 * kTicksPerCs);
    }
    const std::vector<Image> images = WriteAndRead(shown, kFrames * 3 * kTicksPerCs);
    ASSERT_EQ(images.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(images[0].width, 640);
    for (int i = 1; i < kFrames; ++i) {
        // the rectangle from the dot's last place to its new one
        const Image& image = images[static_cast<std::size_t>(i)];
        ASSERT_EQ(image.left, (i - 1) * 2) << "frame " << i;
        ASSERT_EQ(image.top, 100) << "frame " << i;
        ASSERT_EQ(image.width, 4) << "frame " << i;
        ASSERT_EQ(image.height, 2) << "frame " << i;
        ASSERT_EQ(image.delayCs, 3) << "frame " << i;
        ASSERT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 0, 15, 15, 0, 0, 15, 15})) << "frame " << i;
    }
}

}  // namespace
}  // namespace kivo::exporter
