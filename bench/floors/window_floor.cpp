// The window's floor: a bare SDL program that presents the same changed
// bands of the same pictures in a 1280 x 960 window at 70 Hz. Everything
// that can be known before is made before the loop: the pictures, their
// bands, and each band's changed rows already scaled into the surface's
// format; each frame is one absolute sleep, one look for events, one copy
// per output row of each changed row, and one update of the bands'
// rectangles (SDL syncs with the X server in it). With --update-only it copies nothing: the minimal SDL loop
// that updates the same rectangles, to show what the copies add.
//   kivo_floor_window FONT [SECONDS] [--update-only]   (runs SECONDS, about)
#include <SDL.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One picture's changed bands, scaled before the loop: the rectangles to
// update, and each changed frame row once as the window shows it (its first
// output row), with the output rows that show it. As in the window, only the
// rows that changed are drawn, and a frame row's output rows are copies of
// one row; the pixels kept are a quarter of every output row's, so that the
// copies do not read them cold from a set of a hundred megabytes.
struct ScaledRow {
    std::size_t at = 0;  // its pixels in ScaledBands::pixels
    int x = 0;
    int w = 0;
    int firstRow = 0;  // the output rows [firstRow, endRow) show it
    int endRow = 0;
};
struct ScaledBands {
    std::vector<SDL_Rect> rects;
    std::vector<ScaledRow> rows;
    std::vector<std::uint32_t> pixels;
};

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kivo_floor_window FONT [SECONDS] [--update-only] [--hands | --juggler]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    bool updateOnly = false;
    kivo::FigureChoice figure;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--update-only") == 0) updateOnly = true;
        // the pictures of kivo --hands or --juggler, for a floor beside them
        if (std::strcmp(argv[i], "--hands") == 0) figure.hands = true;
        if (std::strcmp(argv[i], "--juggler") == 0) figure = {true, true};
    }
    // 531 repeats itself: the loop goes round the pictures of its first seconds
    const double recorded = seconds < 8 ? seconds : 8;
    const auto frames = static_cast<std::uint64_t>(recorded * 70 * 2) + 200;  // two frames a picture
    const std::vector<kivo::floors::RecordedPicture> pictures = kivo::floors::RecordPictures("531", frames, argv[1], figure);
    if (pictures.size() < 2) return 1;

    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return 1;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = SDL_MapRGB(surface->format, kivo::VgaPalette[i].r, kivo::VgaPalette[i].g, kivo::VgaPalette[i].b);

    // the bands of every picture and their scaled rows, made before the loop;
    // the floor neither searches nor scales
    const kivo::ScaleMap map = kivo::MakeScaleMap(kWidth, kHeight);
    std::vector<ScaledBands> scaled(pictures.size());
    std::vector<kivo::PixelRect> bands;
    kivo::ChangedRows changed{};
    std::vector<std::uint32_t> line(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        kivo::FindChangedRects(pictures[i - 1].picture, pictures[i].picture, bands, nullptr, &changed);
        ScaledBands& s = scaled[i];
        for (const kivo::PixelRect& band : bands) {
            const kivo::PixelRect out = kivo::MapToOutput(map, band);
            if (out.w == 0) continue;
            s.rects.push_back(SDL_Rect{out.x, out.y, out.w, out.h});
            // the band drawn into an output of the window's size, then its
            // changed rows kept, one output row each
            kivo::ScaleFrame(pictures[i].picture, band, map, colours, line.data(), kWidth);
            for (int y = band.y; y < band.y + band.h; ++y) {
                if (!changed[static_cast<std::size_t>(y)]) continue;
                ScaledRow row;
                row.firstRow = map.area.y + map.rowStart[static_cast<std::size_t>(y)];
                row.endRow = map.area.y + map.rowStart[static_cast<std::size_t>(y) + 1];
                if (row.firstRow == row.endRow) continue;
                row.at = s.pixels.size();
                row.x = out.x;
                row.w = out.w;
                const std::uint32_t* from = line.data() + static_cast<std::ptrdiff_t>(row.firstRow) * kWidth + out.x;
                s.pixels.insert(s.pixels.end(), from, from + out.w);
                s.rows.push_back(row);
            }
        }
    }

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
        const ScaledBands& s = scaled[i];
        if (!updateOnly) {
            auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
            const int pitch = surface->pitch / 4;
            for (const ScaledRow& r : s.rows) {
                for (int y = r.firstRow; y < r.endRow; ++y)
                    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch + r.x, s.pixels.data() + r.at,
                                static_cast<std::size_t>(r.w) * sizeof(std::uint32_t));
            }
        }
        SDL_UpdateWindowSurfaceRects(window, s.rects.data(), static_cast<int>(s.rects.size()));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
