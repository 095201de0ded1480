/* A preload library for the pacing probe: notes the time of every picture the
 * program puts on screen, seen from outside the program.
 *   - SDL_RenderPresent, SDL_UpdateWindowSurface or
 *     SDL_UpdateWindowSurfaceRects: a frame shown in the window (a renderer's
 *     or the window surface's, whichever the program uses; SDL's own calls
 *     between them stay inside the library and are not seen twice);
 *   - write() of at least PROBE_MIN_BYTES (default 256) to standard output: a
 *     frame of the terminal display;
 *   - the first write() whose text holds "KIVO-Siteswap : ": the help screen.
 * Times (CLOCK_MONOTONIC, and CLOCK_REALTIME for the help screen) go to the
 * file named by PROBE_OUT when the program ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define MAX_EVENTS 200000

static double window_times[MAX_EVENTS];
static long window_count;
static double terminal_times[MAX_EVENTS];
static long terminal_count;
static double help_realtime;
static size_t min_bytes = 256;

static double now_mono(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void dump(void) {
    const char *path = getenv("PROBE_OUT");
    if (!path) return;
    FILE *f = fopen(path, "w");
    if (!f) return;
    fprintf(f, "help %.9f\n", help_realtime);
    for (long i = 0; i < window_count; ++i) fprintf(f, "window %.9f\n", window_times[i]);
    for (long i = 0; i < terminal_count; ++i) fprintf(f, "terminal %.9f\n", terminal_times[i]);
    fclose(f);
}

__attribute__((constructor)) static void probe_start(void) {
    const char *m = getenv("PROBE_MIN_BYTES");
    if (m) min_bytes = (size_t)atol(m);
    atexit(dump);
}

static void note_window(void) {
    if (window_count < MAX_EVENTS) window_times[window_count++] = now_mono();
}

void SDL_RenderPresent(void *renderer) {
    static void (*real)(void *);
    if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    note_window();
}

int SDL_UpdateWindowSurface(void *window) {
    static int (*real)(void *);
    if (!real) real = (int (*)(void *))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int r = real(window);
    note_window();
    return r;
}

int SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int count) {
    static int (*real)(void *, const void *, int);
    if (!real) real = (int (*)(void *, const void *, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int r = real(window, rects, count);
    note_window();
    return r;
}

ssize_t write(int fd, const void *buf, size_t n) {
    static ssize_t (*real)(int, const void *, size_t);
    if (!real) real = (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    if (fd == 1 && help_realtime == 0 && memmem(buf, n, "KIVO-Siteswap : ", 16)) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        help_realtime = ts.tv_sec + ts.tv_nsec / 1e9;
    }
    ssize_t r = real(fd, buf, n);
    if (fd == 1 && n >= min_bytes && terminal_count < MAX_EVENTS) terminal_times[terminal_count++] = now_mono();
    return r;
}
