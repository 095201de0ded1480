// The program's icon, drawn from the ball of the animation: the 10 x 10 ball
// sprite in the VGA palette, enlarged by the largest whole factor that fits
// the icon's size, crisp, centred on a transparent square.
//
//   make_icon window-source FILE.cpp   the window's 64 x 64 icon as C++ data
//   make_icon png SIZE FILE.png        the icon as a SIZE x SIZE PNG
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef KIVO_ICON_PNG
#include <png.h>
#endif

#include "gfx/palette.hpp"
#include "gfx/scene.hpp"

namespace {

constexpr int kSprite = 10;

// RGBA bytes, row by row.
std::vector<std::uint8_t> DrawIcon(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
    const int factor = size / kSprite;
    const int margin = (size - factor * kSprite) / 2;
    for (int y = 0; y < factor * kSprite; ++y) {
        for (int x = 0; x < factor * kSprite; ++x) {
            const std::uint8_t index = kivo::BallSprite[static_cast<std::size_t>((y / factor) * kSprite + x / factor)];
            if (index == 0) continue;  // transparent, as in the picture
            const kivo::Rgb colour = kivo::VgaPalette[index];
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y + margin) * size + x + margin) * 4];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = 255;
        }
    }
    return pixels;
}

int WriteWindowSource(const char* path) {
    constexpr int kSize = 64;
    const std::vector<std::uint8_t> pixels = DrawIcon(kSize);
    std::FILE* out = std::fopen(path, "w");
    if (!out) return 1;
    std::fprintf(out, "// Made by tools/make_icon from the ball sprite; not to be edited.\n");
    std::fprintf(out, "#include \"hosts/sdl/window_icon.hpp\"\n\nnamespace kivo {\n\n");
    std::fprintf(out, "const std::array<std::uint8_t, %d> kWindowIconRgba = {\n", kSize * kSize * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::fprintf(out, "%u,%s", pixels[i], i % 16 == 15 ? "\n" : "");
    }
    std::fprintf(out, "};\n\n}  // namespace kivo\n");
    return std::fclose(out) == 0 ? 0 : 1;
}

#ifdef KIVO_ICON_PNG
int WritePng(int size, const char* path) {
    const std::vector<std::uint8_t> pixels = DrawIcon(size);
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        png_write_row(png, &pixels[static_cast<std::size_t>(y) * size * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "window-source" && argc == 3) return WriteWindowSource(argv[2]);
#ifdef KIVO_ICON_PNG
    if (mode == "png" && argc == 4) {
        const int size = std::atoi(argv[2]);
        if (size >= 16 && size <= 1024) return WritePng(size, argv[3]);
    }
#endif
    std::fprintf(stderr, "usage: make_icon window-source FILE.cpp | png SIZE FILE.png\n");
    return 2;
}
