// The terminal display's floor: a loop that writes the same bytes as the
// terminal display, once a frame at 70 Hz. The bytes of every picture are
// made before the loop by the display's own cell renderer, for the
// terminal's size and kind as the display would find them; each frame is
// one absolute sleep and one write.
//   kivo_floor_terminal FONT [SECONDS]   (runs SECONDS, about)
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/floors/recorded_pictures.hpp"
#include "gfx/palette.hpp"
#include "hosts/terminal/terminal_cells.hpp"
#include "hosts/terminal/terminal_display.hpp"

namespace {

constexpr long kPeriodNs = 1000000000L / 70;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kivo_floor_terminal FONT [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    const auto frames = static_cast<std::uint64_t>(seconds * 70 * 2) + 200;
    const std::vector<kivo::floors::RecordedPicture> pictures = kivo::floors::RecordPictures("531", frames, argv[1]);
    if (pictures.size() < 2) return 1;
    winsize size{};
    int columns = 80, rows = 25;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    kivo::CellRenderer renderer(kivo::ChooseCellColours(std::getenv("COLORTERM")), kivo::VgaPalette,
                                kivo::ChooseCellShapes(std::getenv("KIVO_CELLS"), std::getenv("TERM"), kivo::LocaleCharacterSet().c_str()));
    std::vector<std::string> bytes;
    bytes.reserve(pictures.size());
    for (const kivo::floors::RecordedPicture& shown : pictures) {
        renderer.SetTicker(shown.ticker, shown.marks, shown.reverse);
        bytes.push_back(renderer.Render(shown.picture, columns, rows));
    }
    // the first picture draws the whole screen; the loop goes round the rest
    if (write(1, "\x1b[?1049h\x1b[?25l", 14) < 0) return 1;
    if (write(1, bytes[0].data(), bytes[0].size()) < 0) return 1;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const time_t end = next.tv_sec + static_cast<time_t>(seconds) + 1;
    for (std::size_t i = 1;; i = i + 1 < bytes.size() ? i + 1 : 1) {
        next.tv_nsec += kPeriodNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (next.tv_sec >= end) break;
        if (!bytes[i].empty() && write(1, bytes[i].data(), bytes[i].size()) < 0) return 0;
    }
    if (write(1, "\x1b[?25h\x1b[?1049l", 14) < 0) return 1;
    return 0;
}
