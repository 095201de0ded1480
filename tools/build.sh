#!/usr/bin/env bash
# Builds KIVO and runs it, its tests or its benchmarks; installs the Debian
# packages that a fresh machine lacks first (only those the command needs).
#
#   tools/build.sh run [ARGS]  build the programs (no tests) and start KIVO
#                             with ARGS (kivo --help lists them)
#   tools/build.sh test       build and run the whole test suite
#   tools/build.sh sanitize   the suite again, built with ASan and UBSan
#   tools/build.sh bench      build and run every benchmark, one table
#   tools/build.sh install-user  build the programs and install them for this
#                             user alone: kivo and kivo-export in ~/.local/bin,
#                             their data, manual pages and completion under
#                             ~/.local/share (PREFIX=DIR installs under DIR)
#   tools/build.sh package    build the programs and make build/kivo_1.0_ARCH.deb
#   tools/build.sh web        build the web page into build-web/ and serve it on
#                             this machine (the address is printed; PORT=8070)
#   tools/build.sh web-build  only build build-web/
#   tools/build.sh web-test   build the page, its copy with the test hooks and
#                             the desktop tools, then run the browser tests in
#                             headless Chromium
#   tools/build.sh web-bench  the page's size, start-up time, pacing and frame
#                             cost against the desktop's, and its idle cost
#                             beside an idle page's
# JOBS=N builds (and runs the tests) with N jobs at once instead of one a core,
# for a machine that others share.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "build.sh: JOBS is a number of jobs, 1 or more, not '$jobs'" >&2
    exit 2
fi

# what building and running the programs needs
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libgif-dev)
# the Debian package: dpkg-shlibdeps finds its dependencies
package_packages=("${run_packages[@]}" dpkg-dev)
# what building and serving the web page needs
web_packages=(cmake ninja-build emscripten nodejs)
# everything the tests, the benchmarks and the web page need
packages=("${package_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev
          tmux xvfb x11-apps x11-utils imagemagick xdotool clang
          libclang-rt-14-dev sox strace linux-perf openbox emscripten chromium nodejs lintian desktop-file-utils man-db
          python3
          xterm rxvt-unicode stterm kitty fonts-dejavu-core xfonts-base)

install_missing() {  # install_missing [PACKAGE...]: those missing (default: all of the list above)
    local missing=() wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${packages[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# npm comes with some Node.js packages and separately with Debian's
install_npm() {
    command -v npm >/dev/null || install_missing npm
}

# configure_programs DIR: a new tree is set up for the programs alone (no
# tests, no benchmarks); a tree already set up keeps its own choice, so that
# `run` or `package` after `test` leaves the suite in build/ in place
configure_programs() {
    local dir=$1
    if [ -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$dir" >/dev/null
    else
        cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_TESTS=OFF -DKIVO_BENCH=OFF >/dev/null
    fi
}

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# The page: emscripten's CMake wrapper, the core and the browser host;
# build-web/ gets the page's files, nothing else (the target kivo-page-test
# makes the browser tests' copy with its test hooks, build-web-test/).
build_web() {
    # the JavaScript optimiser of Debian's emscripten finds acorn there
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S "$top" -B "$top/build-wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKIVO_WEB_OUTPUT="$top/build-web" >/dev/null
    cmake --build "$top/build-wasm" -j "$jobs" --target kivo-page "$@"
}

# run_suite DIR: the suite of a build tree. An end-to-end script that meets a
# machine too busy for its waits gets one more go; a real fault fails both.
# At the end every test that needed the second go is named, so that a flaky
# test is seen and mended rather than hidden.
run_suite() {
    local dir=$1 log rc=0
    log=$(mktemp)
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:2 2>&1 | tee "$log" || rc=$?
    awk '
        match($0, /Test +#[0-9]+: [^ ]+ /) {
            split(substr($0, RSTART, RLENGTH), words, " ")
            name = words[3]
            if ($0 ~ /\*\*\*|Failed|Timeout|Exception/) failed[name] = 1
            else if ($0 ~ / Passed /) passed[name] = 1
        }
        END {
            for (name in failed) if (name in passed) again[++n] = name
            if (n == 0) { print "No test needed a second go."; exit }
            print "Tests that passed only at the second go (flaky: find the cause):"
            for (i = 1; i <= n; i++) print "  " again[i]
        }' "$log"
    rm -f "$log"
    return "$rc"
}

# puppeteer-core for the browser tests, Chromium from Debian (no download)
install_test_modules() {
    install_npm
    (cd "$top/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

case "${1:-run}" in
    run)
        install_missing "${run_packages[@]}"
        configure_programs "$top/build"
        cmake --build "$top/build" -j "$jobs" --target kivo kivo-export
        shift || true
        # the build tree's launcher: the program started in data/, where font.dat is
        exec "$top/build/kivo" "$@"
        ;;
    install-user)
        install_missing "${run_packages[@]}"
        configure_programs "$top/build"
        cmake --build "$top/build" -j "$jobs"
        prefix=${PREFIX:-$HOME/.local}
        cmake --install "$top/build" --prefix "$prefix" >/dev/null
        echo "Installed kivo and kivo-export in $prefix/bin."
        case ":$PATH:" in
            *":$prefix/bin:"*) ;;
            *) echo "$prefix/bin is not on your PATH: add it (for example in ~/.profile) to run kivo by its name." ;;
        esac
        ;;
    package)
        install_missing "${package_packages[@]}"
        configure_programs "$top/build"
        cmake --build "$top/build" -j "$jobs"
        (cd "$top/build" && cpack -G DEB >/dev/null)
        ls "$top"/build/kivo_*.deb
        ;;
    test)
        install_missing
        build "$top/build" -DKIVO_TESTS=ON -DKIVO_BENCH=ON
        run_suite "$top/build"
        ;;
    sanitize)
        install_missing
        build "$top/build-sanitize" -DKIVO_SANITIZE=ON -DKIVO_BENCH=OFF
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$top/tests/lsan.supp \
            UBSAN_OPTIONS=print_stacktrace=1 \
            run_suite "$top/build-sanitize"
        ;;
    bench)
        install_missing
        build "$top/build" -DKIVO_TESTS=ON -DKIVO_BENCH=ON
        exec bash "$top/bench/run.sh" "$top/build"
        ;;
    web)
        install_missing "${web_packages[@]}"
        build_web
        port=${PORT:-8070}
        # a port that another server on this machine holds: say how to choose one
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "build.sh: port $port is taken on this machine; choose another with PORT," \
                "for example PORT=$((port + 1)) tools/build.sh web" >&2
            exit 1
        fi
        exec node "$top/tools/web-server.mjs" "$top/build-web" "$port"
        ;;
    web-build)
        install_missing "${web_packages[@]}"
        build_web
        ;;
    web-test)
        install_missing
        build "$top/build" -DKIVO_TESTS=ON -DKIVO_BENCH=ON
        build_web kivo-page-test
        install_test_modules
        exec node "$top/tests/web/run.mjs" "$top/build-web" "$top/build"
        ;;
    web-bench)
        install_missing
        build "$top/build" -DKIVO_TESTS=ON -DKIVO_BENCH=ON
        build_web kivo-page-test kivo-frame-bench-web
        install_test_modules
        node "$top/bench/web_pacing.mjs" "$top/build-web" "$top/build-wasm" "$top/build"
        exec node "$top/bench/web_idle.mjs" "$top/build-web"
        ;;
    *)
        echo "usage: tools/build.sh [run [ARGS]|test|sanitize|bench|install-user|package|web|web-build|web-test|web-bench]" >&2
        exit 2
        ;;
esac
