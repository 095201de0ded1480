// kivo-export of 60 seconds of 531, to a GIF and to PNG frames, timed as the
// user runs it: the whole command.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Export(benchmark::State& state, const std::string& output) {
    const std::string tool = std::string(KIVO_BINARY_DIR) + "/kivo-export";
    const std::string font = std::string(KIVO_SOURCE_DIR) + "/data/font.dat";
    // Tested before any directory is made, so a missing tool skips the benchmark and leaves
    // nothing behind.
    if (access(tool.c_str(), X_OK) != 0) {
        state.SkipWithError("kivo-export is not built");
        return;
    }
    // The process id keeps two benchmark runs at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kivo-export-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = output == "gif" ? "-o " + (dir / "531.gif").string()
                                               : "--png-dir " + (dir / "frames").string();
    const std::string command = tool + " 531 --seconds 60 --font " + font + " " + target + " 2>/dev/null";
    for (auto _ : state) {
        // Every pass starts without the output of the one before; on the first there is nothing to
        // remove, which is no error.
        std::filesystem::remove_all(dir / "531.gif");
        std::filesystem::remove_all(dir / "frames");
        if (std::system(command.c_str()) != 0) {
            // Leaves the loop rather than the function, so the directory is still removed below.
            state.SkipWithError("kivo-export failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}

// Real time is used because the work happens in a child process, whose processor time is not
// counted as the benchmark's own.
BENCHMARK_CAPTURE(Export, seconds_60_of_531_to_gif, std::string("gif"))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Export, seconds_60_of_531_to_png, std::string("png"))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
