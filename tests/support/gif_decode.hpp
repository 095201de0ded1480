// A GIF decoded by giflib as a viewer shows it: each frame the whole
// picture after it, with its delay; for holding one writer's GIF against
// another's.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kivo::test {

struct ShownFrame {
    std::vector<std::uint8_t> rgb;  // the whole GIF as shown after the frame
    int delayCs = 0;
    bool operator==(const ShownFrame&) const = default;
};

struct Decoded {
    int width = 0, height = 0, loops = -1;
    std::vector<ShownFrame> frames;
};

inline int ReadBytes(GifFileType* gif, GifByteType* out, int size) {
    auto* rest = static_cast<std::string*>(gif->UserData);
    const int n = std::min<int>(size, static_cast<int>(rest->size()));
    std::memcpy(out, rest->data(), static_cast<std::size_t>(n));
    rest->erase(0, static_cast<std::size_t>(n));
    return n;
}

inline Decoded Decode(std::string bytes) {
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

// Two GIFs shown alike: the same size, looping for ever, frame for frame the
// same delay and the same whole picture.
inline void ExpectShownAlike(const Decoded& got, const Decoded& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.loops, 0) << "loops for ever";
    ASSERT_EQ(got.frames.size(), want.frames.size());
    for (std::size_t i = 0; i < want.frames.size(); ++i) {
        EXPECT_EQ(got.frames[i].delayCs, want.frames[i].delayCs) << "frame " << i;
        EXPECT_TRUE(got.frames[i].rgb == want.frames[i].rgb) << "frame " << i << " differs";
    }
}

}  // namespace kivo::test
