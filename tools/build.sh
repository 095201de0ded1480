#!/usr/bin/env bash
# Builds KIVO and runs it, its tests or its benchmarks; installs the Debian
# packages that a fresh machine lacks first.
#
#   tools/build.sh run        build and start KIVO (from data/, where font.dat is)
#   tools/build.sh test       build and run the whole test suite
#   tools/build.sh sanitize   the suite again, built with ASan and UBSan
#   tools/build.sh bench      build and run every benchmark, one table
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake ninja-build g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libgif-dev tmux xvfb x11-apps x11-utils imagemagick xdotool clang
          libclang-rt-14-dev sox strace openbox)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

case "${1:-run}" in
    run)
        install_missing
        build "$top/build"
        cd "$top/data"
        exec "$top/build/kivo-bin"
        ;;
    test)
        install_missing
        build "$top/build"
        ctest --test-dir "$top/build" --output-on-failure -j "$jobs"
        ;;
    sanitize)
        install_missing
        build "$top/build-sanitize" -DKIVO_SANITIZE=ON -DKIVO_BENCH=OFF
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$top/tests/lsan.supp \
            UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
        ;;
    bench)
        install_missing
        build "$top/build"
        exec bash "$top/bench/run.sh" "$top/build"
        ;;
    *)
        echo "usage: tools/build.sh [run|test|sanitize|bench]" >&2
        exit 2
        ;;
esac
