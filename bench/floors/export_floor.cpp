// The export's floors: giflib and libpng alone, in one thread, encoding the
// same frames that kivo-export wrote. The frames are read back from
// kivo-export's output before the clock starts; what is timed is only the
// encoding and writing: the GIF's images (same rectangles, same extensions)
// through giflib into one file, and each PNG frame through libpng with
// kivo-export's settings into a file of its own. The output is compared
// with kivo-export's, so that the floor is known to have done the same job.
//   kivo_floor_export gif KIVO_GIF OUT_GIF
//   kivo_floor_export png KIVO_PNG_DIR OUT_DIR
// Prints "cpu SECONDS wall SECONDS same|different".
#include <gif_lib.h>
#include <malloc.h>
#include <png.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Gif(const char* from, const char* to) {
    int status = 0;
    GifFileType* in = DGifOpenFileName(from, &status);
    if (!in || DGifSlurp(in) == GIF_ERROR) {
        std::fprintf(stderr, "cannot read %s\n", from);
        return 1;
    }
    const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = Now(CLOCK_MONOTONIC);
    GifFileType* out = EGifOpenFileName(to, false, &status);
    if (!out) return 1;
    // EGifSpew writes what DGifSlurp read: the screen, its extensions, and
    // every image with its own extensions, LZW-compressed afresh
    out->SWidth = in->SWidth;
    out->SHeight = in->SHeight;
    out->SColorResolution = in->SColorResolution;
    out->SBackGroundColor = in->SBackGroundColor;
    out->AspectByte = in->AspectByte;
    out->SColorMap = in->SColorMap;
    out->ImageCount = in->ImageCount;
    out->SavedImages = in->SavedImages;
    out->ExtensionBlockCount = in->ExtensionBlockCount;
    out->ExtensionBlocks = in->ExtensionBlocks;
    const int spewed = EGifSpew(out);  // closes the file
    const double cpuUsed = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    const double wallUsed = Now(CLOCK_MONOTONIC) - wall;
    if (spewed == GIF_ERROR) {
        std::fprintf(stderr, "cannot write %s\n", to);
        return 1;
    }
    std::printf("cpu %.6f wall %.6f %s\n", cpuUsed, wallUsed, Slurp(from) == Slurp(to) ? "same" : "different");
    return 0;
}

struct Indexed {
    std::filesystem::path name;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;
    png_uint_32 width = 0, height = 0;
};

bool ReadPng(const std::filesystem::path& path, Indexed& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.palette.assign(colours, colours + count);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) png_read_row(png, image.pixels.data() + y * image.width, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

bool WritePng(const std::filesystem::path& path, const Indexed& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < image.height; ++y) png_write_row(png, image.pixels.data() + y * image.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

int Png(const char* from, const char* to) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().extension() == ".png") names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    std::vector<Indexed> images(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        images[i].name = names[i].filename();
        if (!ReadPng(names[i], images[i])) {
            std::fprintf(stderr, "cannot read %s\n", names[i].c_str());
            return 1;
        }
    }
    std::filesystem::create_directories(to);
    const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = Now(CLOCK_MONOTONIC);
    for (const Indexed& image : images) {
        if (!WritePng(std::filesystem::path(to) / image.name, image)) {
            std::fprintf(stderr, "cannot write into %s\n", to);
            return 1;
        }
    }
    const double cpuUsed = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    const double wallUsed = Now(CLOCK_MONOTONIC) - wall;
    bool same = !images.empty();
    for (std::size_t i = 0; same && i < names.size(); ++i)
        same = Slurp(names[i]) == Slurp(std::filesystem::path(to) / images[i].name);
    std::printf("cpu %.6f wall %.6f %s\n", cpuUsed, wallUsed, same ? "same" : "different");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // the encoders' memory stays with the program from one file to the next
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    if (argc == 4 && std::strcmp(argv[1], "gif") == 0) return Gif(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "png") == 0) return Png(argv[2], argv[3]);
    std::fprintf(stderr, "usage: kivo_floor_export gif KIVO_GIF OUT_GIF | png KIVO_PNG_DIR OUT_DIR\n");
    return 2;
}
