// The window's floor: a bare SDL program that presents the same changed
// bands of the same pictures in a 1280 x 960 window at 70 Hz. Everything
// that can be known before is made before the loop (the pictures, their
// bands, the palette in the surface's format); each frame is one absolute
// sleep, one look for events, the bands drawn with a plain loop, and one
// update of their rectangles (SDL syncs with the X server in it).
//   kivo_floor_window FONT [SECONDS]   (runs SECONDS, about)
#include <SDL.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/floors/recorded_pictures.hpp"
#include "gfx/palette.hpp"
#include "hosts/sdl/window_scaling.hpp"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr long kPeriodNs = 1000000000L / 70;

void AddNs(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kivo_floor_window FONT [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    const auto frames = static_cast<std::uint64_t>(seconds * 70 * 2) + 200;  // two frames a picture
    const std::vector<kivo::floors::RecordedPicture> pictures = kivo::floors::RecordPictures("531", frames, argv[1]);
    if (pictures.size() < 2) return 1;

    const kivo::ScaleMap map = kivo::MakeScaleMap(kWidth, kHeight);
    // the bands of every picture, found before the loop; the floor does not search
    std::vector<std::vector<SDL_Rect>> rects(pictures.size());
    std::vector<std::vector<kivo::PixelRect>> bands(pictures.size());
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        kivo::FindChangedRects(pictures[i - 1].picture, pictures[i].picture, bands[i]);
        for (const kivo::PixelRect& band : bands[i]) {
            const kivo::PixelRect out = kivo::MapToOutput(map, band);
            if (out.w > 0) rects[i].push_back(SDL_Rect{out.x, out.y, out.w, out.h});
        }
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return 1;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = SDL_MapRGB(surface->format, kivo::VgaPalette[i].r, kivo::VgaPalette[i].g, kivo::VgaPalette[i].b);
    // source row and column of every output row and column
    std::vector<int> fromRow(kHeight), fromColumn(kWidth);
    for (int y = 0; y < kHeight; ++y) fromRow[static_cast<std::size_t>(y)] = y * kivo::kScreenHeight / kHeight;
    for (int x = 0; x < kWidth; ++x) fromColumn[static_cast<std::size_t>(x)] = x * kivo::kScreenWidth / kWidth;

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const time_t end = next.tv_sec + static_cast<time_t>(seconds) + 1;
    bool running = true;
    for (std::size_t i = 1; running; i = i + 1 < pictures.size() ? i + 1 : 1) {
        AddNs(next, kPeriodNs);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (next.tv_sec >= end) break;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) running = false;
        const std::uint8_t* source = pictures[i].picture.pixels.data();
        auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
        const int pitch = surface->pitch / 4;
        for (const SDL_Rect& r : rects[i]) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                const std::uint8_t* row = source + fromRow[static_cast<std::size_t>(y)] * kivo::kScreenWidth;
                std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
                for (int x = r.x; x < r.x + r.w; ++x) out[x] = colours[row[fromColumn[static_cast<std::size_t>(x)]]];
            }
        }
        SDL_UpdateWindowSurfaceRects(window, rects[i].data(), static_cast<int>(rects[i].size()));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
